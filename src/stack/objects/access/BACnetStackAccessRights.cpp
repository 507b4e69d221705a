/*
 * Answers reads of an enable flag and two lists of access rules, and keeps the device references
 * inside those rules current when a device is renumbered. Other properties are declined.
 */
#include "stack/objects/access/BACnetStackAccessRights.h"

#include "stack/objects/BACnetStackObjectHelpers.h"

namespace QVRBACnetStack {
namespace {

// Edits copies and stores one back only when its device instance changed. The time range and the
// location are tested separately, as a rule may name the old device in just one of them.
void UpdateDeviceInstance(BACnetAccessRule& rule, uint32_t oldInstance, uint32_t newInstance) {
  BACnetDeviceObjectPropertyReference timeRange = rule.GetTimeRange();
  if (timeRange.UpdateDeviceInstance(oldInstance, newInstance)) rule.SetTimeRange(timeRange);
  BACnetDeviceObjectReference location = rule.GetLocation();
  if (location.UpdateDeviceInstance(oldInstance, newInstance)) rule.SetLocation(location);
}

}  // namespace

PropertyResult BACnetStackAccessRights::ReadGenerated(const ObjectContext&, const PropertyRead& read) {
  switch (read.property) {
    case PropertyId::enable:
      return read.Answer<BACnetPrimitiveBOOL>(enable_);
    case PropertyId::negativeAccessRules:
      return BACnetStackObjectHelpers::GetArrayProperty(read, negativeRules_);
    case PropertyId::positiveAccessRules:
      return BACnetStackObjectHelpers::GetArrayProperty(read, positiveRules_);
    default:
      return PropertyResult::declined;
  }
}

void BACnetStackAccessRights::OnDeviceRenumbered(BACnetDBDevice&, uint32_t oldInstance, uint32_t newInstance) {
  for (BACnetAccessRule& rule : negativeRules_) UpdateDeviceInstance(rule, oldInstance, newInstance);
  for (BACnetAccessRule& rule : positiveRules_) UpdateDeviceInstance(rule, oldInstance, newInstance);
}

}  // namespace QVRBACnetStack
