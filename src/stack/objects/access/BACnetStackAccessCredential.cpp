/*
 * Derives whether an access credential is usable from the set of reasons against it, which is
 * computed afresh at each use and not stored; an empty set means active. Tick refreshes the three
 * flags that depend on the clock, and WriteGenerated changes the disable value. Both compare the
 * credential before and after the change to decide what to report. Reads answer from the same set
 * and from the stored values.
 */
#include "stack/objects/access/BACnetStackAccessCredential.h"

#include "stack/encoding/primitives/Primitives.h"
#include "stack/enums/ObjectEnums.h"
#include "stack/objects/BACnetStackObjectHelpers.h"
#include "stack/objects/DeviceTick.h"

namespace QVRBACnetStack {
namespace {

constexpr int64_t kSecondsPerDay = 24 * 60 * 60;

// Nothing for a pattern. Only local times are compared here, so the UTC offset would cancel out.
std::optional<int64_t> ToSeconds(const BACnetDateTime& local) { return local.ToTimeT(0); }

}  // namespace

// A bit's position is the number of its reason, which ReadReasonForDisable relies on to turn bits
// back into reasons. Several can be set at once. A remaining count disables only at exactly zero.
BACnetStackAccessCredential::Reasons BACnetStackAccessCredential::GetReasonsForDisable() const {
  using enum AccessCredentialDisableReason;
  Reasons reasons;
  const auto set = [&reasons](AccessCredentialDisableReason reason, bool applies) {
    reasons[static_cast<size_t>(reason)] = applies;
  };
  set(disabled, disable_ == AccessCredentialDisable::disable);
  set(disabledNotYetActive, notYetActive_);
  set(disabledExpired, expired_);
  set(disabledLockout, disable_ == AccessCredentialDisable::disableLockout);
  set(disabledMaxDays, values_.daysRemaining == 0);
  set(disabledMaxUses, values_.usesRemaining == 0);
  set(disabledInactivity, inactive_);
  set(disabledManual, disable_ == AccessCredentialDisable::disableManual);
  return reasons;
}

void BACnetStackAccessCredential::UpdateTimeStatus(const BACnetDateTime& localNow) {
  // A time that cannot be converted, such as a pattern, gives nothing and so clears each flag that
  // depends on it: without a definite expiration the credential does not expire.
  const std::optional<int64_t> now = ToSeconds(localNow);
  const std::optional<int64_t> activation = ToSeconds(values_.activationTime);
  const std::optional<int64_t> expiration = ToSeconds(values_.expirationTime);
  // Both comparisons are strict, so the credential is usable in the very second of its activation
  // and in that of its expiration.
  notYetActive_ = now && activation && *now < *activation;
  expired_ = now && expiration && *expiration < *now;

  // Neither the day of the last use nor today is a whole day of absence.
  const std::optional<int64_t> lastUse = ToSeconds(values_.absenteeReferenceTime);
  // Both times are cut to day numbers before they are subtracted. With a limit of 3 and the last
  // use on day 100, day 104 gives 3 and is still within it; day 105 gives 4 and sets the flag.
  inactive_ = values_.absenteeLimit != AccessCredentialValues::kNoAbsenteeLimit && now && lastUse &&
              values_.absenteeLimit < *now / kSecondsPerDay - *lastUse / kSecondsPerDay - 1;
}

void BACnetStackAccessCredential::Tick(const ObjectContext& context, DeviceTick& tick) {
  // Must come before UpdateTimeStatus overwrites the flags. Whatever else changed since the last
  // tick is in both sets, so only the clock's effect is reported here.
  const Reasons before = GetReasonsForDisable();
  UpdateTimeStatus(tick.GetLocalDateTime());
  const Reasons after = GetReasonsForDisable();
  if (after != before) context.ReportIfEnabled(PropertyId::reasonForDisable);
  // The status turns only when the set becomes empty or stops being so; one reason joining or
  // replacing another leaves it inactive.
  if (after.none() != before.none()) context.ReportIfEnabled(PropertyId::credentialStatus);
}

void BACnetStackAccessCredential::OnDeviceRenumbered(BACnetDBDevice&, uint32_t oldInstance, uint32_t newInstance) {
  for (BACnetAssignedAccessRights& assignment : values_.assignedAccessRights) {
    BACnetDeviceObjectReference rights = assignment.GetAssignedAccessRights();
    // `rights` is a local copy, so a changed instance has to be set back into the assignment.
    if (rights.UpdateDeviceInstance(oldInstance, newInstance)) assignment.SetAssignedAccessRights(rights);
  }
}

PropertyResult BACnetStackAccessCredential::ReadGenerated(const ObjectContext&, const PropertyRead& read) {
  switch (read.property) {
    case PropertyId::credentialStatus:
      return read.Answer<BACnetBinaryPV>(GetReasonsForDisable().none() ? BinaryPV::active : BinaryPV::inactive);
    case PropertyId::reasonForDisable:
      return ReadReasonForDisable(read);
    case PropertyId::credentialDisable:
      return read.Answer<BACnetAccessCredentialDisable>(disable_);
    case PropertyId::activationTime:
      return read.AnswerCopyOf(values_.activationTime);
    case PropertyId::expirationTime:
      return read.AnswerCopyOf(values_.expirationTime);
    case PropertyId::daysRemaining:
      return read.Answer<BACnetPrimitiveINT>(values_.daysRemaining);
    case PropertyId::usesRemaining:
      return read.Answer<BACnetPrimitiveINT>(values_.usesRemaining);
    case PropertyId::absenteeLimit:
      return read.Answer<BACnetPrimitiveUINT>(values_.absenteeLimit);
    case PropertyId::belongsTo:
      return read.AnswerCopyOf(values_.belongsTo);
    case PropertyId::assignedAccessRights:
      return BACnetStackObjectHelpers::GetArrayProperty(read, values_.assignedAccessRights);
    case PropertyId::authenticationFactors:
      return BACnetStackObjectHelpers::GetArrayProperty(read, values_.authenticationFactors);
    case PropertyId::lastAccessPoint:
      return read.AnswerCopyOf(values_.lastAccessPoint);
    case PropertyId::lastAccessEvent:
      return read.Answer<BACnetAccessEvent>(values_.lastAccessEvent);
    case PropertyId::lastUseTime:
      return read.AnswerCopyOf(values_.lastUseTime);
    default:
      return PropertyResult::declined;
  }
}

PropertyResult BACnetStackAccessCredential::ReadReasonForDisable(const PropertyRead& read) const {
  const Reasons reasons = GetReasonsForDisable();
  // Has room for every bit at once. Only the first `count` elements are filled, and only these are
  // passed on, in ascending order of reason.
  std::array<AccessCredentialDisableReason, Reasons().size()> listed;
  size_t count = 0;
  for (uint32_t reason = 0; reason < reasons.size(); ++reason) {
    if (reasons[reason]) listed[count++] = AccessCredentialDisableReason{reason};
  }
  return BACnetStackObjectHelpers::GetArrayPropertyAs<BACnetAccessCredentialDisableReason>(
      read, std::span(listed).first(count));
}

PropertyResult BACnetStackAccessCredential::WriteGenerated(const ObjectContext& context, const PropertyWrite& write) {
  const ReportingScope scope{"BACnetStackAccessCredential", "SetProperty", __FILE__};
  if (write.property != PropertyId::credentialDisable) return PropertyResult::declined;
  const auto* written = write.value.GetAs<BACnetPrimitiveENUM>();
  if (!written) {
    return Error(write.error, ErrorClass::property, ErrorCode::invalidDataType,
                 "BACnetStackAccessCredential::SetProperty - not a valid value for credentialDisable");
  }
  const AccessCredentialDisable disable{written->GetValue()};
  // The cast above accepts any number, so this keeps `disable_` within the values that
  // GetReasonsForDisable tells apart.
  if (disable > AccessCredentialDisable::disableLockout) return write.Refuse(ErrorCode::valueOutOfRange);
  if (disable == disable_) return PropertyResult::served;

  // Read before the assignment: a credential that has also expired stays inactive when its disable
  // value is lifted, and then its status is not reported.
  const bool wasActive = GetReasonsForDisable().none();
  disable_ = disable;
  const bool isActive = GetReasonsForDisable().none();
  context.ReportIfEnabled(PropertyId::credentialDisable);
  if (isActive != wasActive) context.ReportIfEnabled(PropertyId::credentialStatus);
  // Needs no comparison: `disable_` has changed, and each value but none has a reason of its own,
  // so the set has changed too.
  context.ReportIfEnabled(PropertyId::reasonForDisable);
  return PropertyResult::served;
}

}  // namespace QVRBACnetStack
