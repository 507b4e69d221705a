#pragma once

#include <vector>

#include "stack/objects/StateRoles.h"
#include "stack/objects/groups/ChannelWrite.h"
#include "stack/types/references/BACnetDeviceObjectPropertyReference.h"

namespace QVRBACnetStack {

// A Channel (clause 12.53): the members to which a write of its Present_Value is passed on, and how the latest such
// write fared. The host keeps Present_Value itself; logic/channels does the passing on.
class BACnetStackChannel final : public ObjectState, public ChannelDatatypeKeeper, public ReliabilitySource {
 public:
  using Reference = BACnetDeviceObjectPropertyReference;
  enum class Locality : uint8_t { local, remote, invalid };

  static constexpr ObjectType kObjectType = ObjectType::channel;
  static constexpr size_t kMaxReferences = 256;

  explicit BACnetStackChannel(Datatype valueDatatype = Datatype::real) : valueDatatype_(valueDatatype) {}

  Datatype GetValueDatatype() const override { return valueDatatype_; }

  size_t ReferenceCount() const { return members_.size(); }
  // Null beyond the end.
  const Reference* GetObjectPropertyReference(size_t index) const;
  static Locality ReferenceLocality(const Reference& reference, uint32_t localDeviceInstance);

  ChannelWrite& GetWrite() { return write_; }
  const ChannelWrite& GetWrite() const { return write_; }
  Reliability GetWriteReliability() const;
  Reliability GetOwnReliability(const ObjectContext& context) const override;

  PropertyResult ReadGenerated(const ObjectContext& context, const PropertyRead& read) override;
  PropertyResult WriteGenerated(const ObjectContext& context, const PropertyWrite& write) override;
  void OnDeleted(BACnetDBDevice& device, BACnetObjectIdentifier object) override;
  void OnDeviceRenumbered(BACnetDBDevice& device, uint32_t oldInstance, uint32_t newInstance) override;

 private:
  // One element of each of List_Of_Object_Property_References and Execution_Delay, which have one size.
  struct Member {
    Reference reference{ObjectType::analogInput, BACnetObjectIdentifier::kNoInstance, PropertyId::presentValue};
    uint32_t executionDelay = 0;
  };

  WriteStatus GetWriteStatus() const;
  PropertyResult ReadReliability(const ObjectContext& context, const PropertyRead& read) const;

  PropertyResult WriteSize(const PropertyWrite& write, const char* arrayName);
  PropertyResult WriteReferences(const PropertyWrite& write);
  PropertyResult WriteAllReferences(const PropertyWrite& write);
  PropertyResult WriteDelays(const PropertyWrite& write);
  PropertyResult WriteAllDelays(const PropertyWrite& write);
  PropertyResult ResizeReferences(uint32_t size, BACnetStackErrorContainer& error);

  std::vector<uint32_t> GetChannelRemoteDeviceInstances(uint32_t localDeviceInstance) const;
  void ReconcileBindings(BACnetDBDevice& device, uint32_t localDeviceInstance);

  Datatype valueDatatype_;
  std::vector<Member> members_;
  std::vector<uint32_t> heldBindings_;
  ChannelWrite write_;
};

}  // namespace QVRBACnetStack
