#pragma once

#include "stack/encoding/containers/BACnetSequenceOf.h"
#include "stack/encoding/primitives/BACnetPrimitiveBOOL.h"
#include "stack/services/BACnetUnconfirmedServiceRequest.h"
#include "stack/services/properties/BACnetGroupChannelValue.h"

namespace QVRBACnetStack {

// Writes values to the Channel objects of a control group (clause 15.11).
class BACnetWriteGroupRequest final
    : public UnconfirmedRequest<BACnetWriteGroupRequest, UnconfirmedService::writeGroup> {
 public:
  static const Schema kSchema;

  uint32_t GetGroupNumber() const { return groupNumber_.GetValue(); }
  uint8_t GetWritePriority() const { return static_cast<uint8_t>(writePriority_.GetValue()); }
  // Never empty in a valid request.
  const BACnetSequenceOf<BACnetGroupChannelValue>& GetChangeList() const { return changeList_; }
  bool HasInhibitDelay() const { return inhibitDelay_.IsValid(); }
  bool GetInhibitDelay() const { return inhibitDelay_.GetValue(); }

  size_t Encode(MutableOctets output, BACnetStackErrorContainer& error) const override;

 private:
  bool ReadChangeList(FieldReader& reader);
  bool WriteChangeList(FieldWriter& writer) const;
  bool CheckHasChanges(FieldReader& reader);

  BACnetPrimitiveUINT groupNumber_;
  BACnetPrimitiveUINT writePriority_;
  BACnetSequenceOf<BACnetGroupChannelValue> changeList_;
  BACnetPrimitiveBOOL inhibitDelay_;
};

}  // namespace QVRBACnetStack
