#pragma once

#include "stack/logic/BACnetBusinessLogic.h"
#include "stack/objects/ObjectContext.h"
#include "stack/profile/BACnetPropertyProfile.h"

namespace QVRBACnetStack {

class BACnetDataLinkIPv4;

// One write to a property that exists, on its way through the checks to the owner of the value. Each step ends the
// write, as served or failed, or declines and so passes it on to the next.
class PropertyWriter {
 public:
  PropertyWriter(const ObjectContext& context, const PropertyWrite& write, const WriteOrigin& origin,
                 BACnetPropertyProfile profile)
      : context_(context), write_(write), origin_(origin), profile_(profile) {}

  bool Run();

 private:
  // The checks (PropertyWriter_Checks.cpp)
  PropertyResult CheckShape();
  PropertyResult CheckWritable();
  PropertyResult CheckDatatype();
  PropertyResult CheckObjectName();
  PropertyResult CheckObjectIdentifier();
  PropertyResult CheckPriority();
  PropertyResult CheckRanges();
  bool IsExemptFromDatatypeCheck() const;
  bool ClearsStackHeldList() const;
  bool FitsCommandableProperty(Datatype written) const;
  bool IsCommandable() const;

  // The owners (PropertyWriter.cpp)
  PropertyResult WriteValueSource();
  PropertyResult UnwrapLightingCommand();
  PropertyResult WriteGenerated();
  PropertyResult WriteBbmdTable();
  PropertyResult WriteToHostOrStore();
  void NoteHostWrite();
  bool Store();
  bool IsLightingChannel() const;
  const BACnetDataLinkIPv4* FindIpv4Link() const;

  const BACnetAbstractSyntaxType& GetValue() const { return unwrapped_.IsValid() ? unwrapped_ : write_.value; }
  ObjectType GetObjectType() const { return context_.object.GetObjectType(); }
  // Every refusal is reported under the name of the operation that the caller knows.
  FailureContext Here(LogSite site = {}) const {
    return {write_.error, site.Named("QVRBACnetStack::BACnetBusinessLogic::SetPropertyWithoutChannelFanOut")};
  }

  ObjectContext context_;
  const PropertyWrite& write_;
  WriteOrigin origin_;
  BACnetPropertyProfile profile_;
  BACnetAbstractSyntaxType unwrapped_;  // takes the written value's place once it is valid
};

}  // namespace QVRBACnetStack
