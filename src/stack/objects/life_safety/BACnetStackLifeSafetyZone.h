#pragma once

#include "stack/objects/life_safety/BACnetStackLifeSafetyObject.h"
#include "stack/types/references/BACnetDeviceObjectReference.h"

namespace QVRBACnetStack {

// A Life Safety Zone (clause 12.16). While it is in service its values come from its members: LifeSafetyOperations.h.
class BACnetStackLifeSafetyZone final : public BACnetStackLifeSafetyObject {
 public:
  static constexpr ObjectType kObjectType = ObjectType::lifeSafetyZone;

  using BACnetStackLifeSafetyObject::BACnetStackLifeSafetyObject;

  // Points and zones. Those in other devices are listed, and take no other part.
  void SetZoneMembers(std::vector<BACnetDeviceObjectReference> members) { zoneMembers_ = std::move(members); }
  const std::vector<BACnetDeviceObjectReference>& GetZoneMembers() const { return zoneMembers_; }

  PropertyResult ReadGenerated(const ObjectContext& context, const PropertyRead& read) override;
  void OnDeviceRenumbered(BACnetDBDevice& device, uint32_t oldInstance, uint32_t newInstance) override;

 private:
  std::vector<BACnetDeviceObjectReference> zoneMembers_;
};

}  // namespace QVRBACnetStack
