/*
 * Extends the life safety object with a list of member references, answering reads of that list
 * and leaving other reads to the base class.
 */
#include "stack/objects/life_safety/BACnetStackLifeSafetyZone.h"

#include "stack/objects/BACnetStackObjectHelpers.h"

namespace QVRBACnetStack {

PropertyResult BACnetStackLifeSafetyZone::ReadGenerated(const ObjectContext& context, const PropertyRead& read) {
  if (read.property == PropertyId::zoneMembers) return BACnetStackObjectHelpers::GetArrayProperty(read, zoneMembers_);
  return BACnetStackLifeSafetyObject::ReadGenerated(context, read);
}

void BACnetStackLifeSafetyZone::OnDeviceRenumbered(BACnetDBDevice&, uint32_t oldInstance, uint32_t newInstance) {
  // IsLocal compares these instances with the device's own, so stale numbers would drop members
  // from the zone.
  for (BACnetDeviceObjectReference& member : zoneMembers_) member.UpdateDeviceInstance(oldInstance, newInstance);
}

}  // namespace QVRBACnetStack
