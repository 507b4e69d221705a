#pragma once

#include <span>
#include <vector>

#include "stack/objects/ObjectState.h"
#include "stack/types/control/CommandPriority.h"

namespace QVRBACnetStack {

// An element of List_Of_Object_Property_References. The device instance kNoInstance means the object's own device.
using PropertyReferenceEntry = PropertyAddress;

// What Schedules and Timers share: the properties to which they write, the priority at which they do so, and the
// address bindings of the other devices among those. Peers can change none of it.
class ReferenceWriter : public ObjectState {
 public:
  // `device` is the one that holds the object. False, with nothing changed, for an identifier that cannot be encoded.
  // A failure to keep the bindings reports under the caller.
  bool SetReferences(BACnetDBDevice& device, std::vector<PropertyReferenceEntry> references, LogSite site = {});
  std::span<const PropertyReferenceEntry> GetReferences() const { return references_; }
  // 1 to 16.
  bool SetPriorityForWriting(uint8_t priority);
  uint8_t GetPriorityForWriting() const { return priorityForWriting_; }

  void OnDeleted(BACnetDBDevice& device, BACnetObjectIdentifier object) override;
  void OnDeviceRenumbered(BACnetDBDevice& device, uint32_t oldInstance, uint32_t newInstance) override;

 protected:
  void WriteToReferences(const ObjectContext& context, const BACnetObjectBase& value) const;
  // The reference as a peer reads it; null when memory runs out.
  std::unique_ptr<BACnetObjectBase> BuildReference(size_t position) const;

 private:
  void ReplaceDeviceInstance(uint32_t oldInstance, uint32_t newInstance);
  void ReconcileBindings(BACnetDBDevice& device, uint32_t ownInstance, LogSite site);

  std::vector<PropertyReferenceEntry> references_;
  uint8_t priorityForWriting_ = kLowestCommandPriority;
  std::vector<uint32_t> boundDevices_;
};

}  // namespace QVRBACnetStack
