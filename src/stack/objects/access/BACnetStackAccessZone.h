/*
 * Couples an occupancy count with the limits and records that its owner maintains. The owner edits
 * these through the reference from GetValues, while the count moves through AdjustOccupancy or
 * SetOccupancyCount. The occupancy state is worked out from both at each call.
 */
#pragma once

#include "stack/enums/AccessEnums.h"
#include "stack/objects/ObjectState.h"
#include "stack/objects/access/AccessValues.h"

namespace QVRBACnetStack {

// What the zone's owner keeps up to date.
struct AccessZoneValues {
  // A limit of 0 switches that limit's test off, so a zone cannot be held to an upper limit of 0.
  static constexpr uint32_t kNoLimit = 0;

  bool occupancyCountEnable = true;
  uint32_t occupancyUpperLimit = kNoLimit;
  uint32_t occupancyLowerLimit = kNoLimit;
  ObjectReferences credentialsInZone = {};
  BACnetDeviceObjectReference lastCredentialAdded = UnsetReference(ObjectType::accessCredential);
  BACnetDateTime lastCredentialAddedTime = UnspecifiedDateTime();
  BACnetDeviceObjectReference lastCredentialRemoved = UnsetReference(ObjectType::accessCredential);
  BACnetDateTime lastCredentialRemovedTime = UnspecifiedDateTime();
  AccessPassbackMode passbackMode = AccessPassbackMode::passbackOff;
  uint32_t passbackTimeout = 0;
  ObjectReferences entryPoints = {};
  ObjectReferences exitPoints = {};
};

// An Access Zone (clause 12.32): counts its occupants, and holds the count against its limits.
class BACnetStackAccessZone final : public ObjectState {
 public:
  static constexpr ObjectType kObjectType = ObjectType::accessZone;

  AccessZoneValues& GetValues() { return values_; }
  AccessZoneOccupancyState GetOccupancyState() const;
  // Out of service the adjustment is only noted.
  void AdjustOccupancy(int32_t adjustment, bool outOfService);
  // Stores the count as given, without holding it to the limits; a count beyond them shows in the
  // state.
  void SetOccupancyCount(uint32_t count) { occupancyCount_ = count; }

  PropertyResult ReadGenerated(const ObjectContext& context, const PropertyRead& read) override;
  PropertyResult WriteGenerated(const ObjectContext& context, const PropertyWrite& write) override;
  void OnDeviceRenumbered(BACnetDBDevice& device, uint32_t oldInstance, uint32_t newInstance) override;

 private:
  PropertyResult WriteOccupancy(const ObjectContext& context, const PropertyWrite& write);

  AccessZoneValues values_;
  uint32_t occupancyCount_ = 0;
  // The last adjustment before clamping, or 0 when counting was disabled at the time.
  int32_t adjustValue_ = 0;
};

}  // namespace QVRBACnetStack
