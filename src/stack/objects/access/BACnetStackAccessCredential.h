/*
 * Keeps the state of one credential and answers property reads and writes for it. The owner edits
 * the plain values in place through GetValues, while the object keeps the disable setting and
 * three time-related flags to itself. Those flags stand as the last tick left them, so an edited
 * time or limit shows in them only after another tick.
 */
#pragma once

#include <bitset>

#include "stack/enums/AccessEnums.h"
#include "stack/objects/ObjectState.h"
#include "stack/objects/access/AccessValues.h"
#include "stack/types/access/BACnetAssignedAccessRights.h"
#include "stack/types/access/BACnetCredentialAuthenticationFactor.h"

namespace QVRBACnetStack {

// What the credential's owner keeps up to date.
struct AccessCredentialValues {
  // Negative, so it can't be mistaken for a real count: 0 means that nothing remains, -1 that
  // nothing is counted.
  static constexpr int32_t kUnlimited = -1;
  static constexpr uint16_t kNoAbsenteeLimit = 65535;

  BACnetDateTime activationTime = UnspecifiedDateTime();
  BACnetDateTime expirationTime = UnspecifiedDateTime();
  int32_t daysRemaining = kUnlimited;
  int32_t usesRemaining = kUnlimited;
  uint16_t absenteeLimit = kNoAbsenteeLimit;                     // in days
  BACnetDateTime absenteeReferenceTime = UnspecifiedDateTime();  // from which those days count
  BACnetDeviceObjectReference belongsTo = UnsetReference(ObjectType::accessUser);
  std::vector<BACnetAssignedAccessRights> assignedAccessRights = {};
  std::vector<BACnetCredentialAuthenticationFactor> authenticationFactors = {};
  BACnetDeviceObjectReference lastAccessPoint = UnsetReference(ObjectType::accessPoint);
  AccessEvent lastAccessEvent = AccessEvent::none;
  BACnetDateTime lastUseTime = UnspecifiedDateTime();
};

// An Access Credential (clause 12.35): active for as long as there is no reason to disable it.
class BACnetStackAccessCredential final : public ObjectState {
 public:
  static constexpr ObjectType kObjectType = ObjectType::accessCredential;

  // Hands out the live values, not a copy. An edit through the reference passes none of the checks
  // or reports of a property write.
  AccessCredentialValues& GetValues() { return values_; }

  PropertyResult ReadGenerated(const ObjectContext& context, const PropertyRead& read) override;
  PropertyResult WriteGenerated(const ObjectContext& context, const PropertyWrite& write) override;
  void Tick(const ObjectContext& context, DeviceTick& tick) override;
  void OnDeviceRenumbered(BACnetDBDevice& device, uint32_t oldInstance, uint32_t newInstance) override;

 private:
  // A bit for each AccessCredentialDisableReason.
  using Reasons = std::bitset<static_cast<size_t>(AccessCredentialDisableReason::disabledManual) + 1>;

  // Returns a set because several reasons can hold at once. It is sized from disabledManual, which
  // must therefore stay the highest reason that gets a bit.
  Reasons GetReasonsForDisable() const;
  PropertyResult ReadReasonForDisable(const PropertyRead& read) const;
  void UpdateTimeStatus(const BACnetDateTime& localNow);

  AccessCredentialValues values_;
  AccessCredentialDisable disable_ = AccessCredentialDisable::none;
  // As the last tick found them.
  bool notYetActive_ = false;
  bool expired_ = false;
  bool inactive_ = false;
};

}  // namespace QVRBACnetStack
