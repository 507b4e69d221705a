// The enumerations of physical access control: doors, points, zones, users and credentials.

#pragma once

#include "stack/enums/BACnetEnumeration.h"

namespace QVRBACnetStack {

// clang-format off

BACNET_NAMED_ENUM(DoorValue, uint32_t, {
  lock = 0,
  unlock = 1,
  pulseUnlock = 2,
  extendedPulseUnlock = 3,
});
// Closes the enumeration: BACnetEnumeration::SetValue finds this overload through its argument
// type and refuses 4 and above, leaving the stored value as it was. The argument only selects the
// overload; its value is not read. A constant added after the last one must also become the
// highest here, or SetValue will refuse it.
constexpr EnumDomain DomainOf(DoorValue) {
  return {DoorValue::extendedPulseUnlock, "doorValue is out of the defined ENUMERATED domain"};
}
using BACnetDoorValue = BACnetEnumeration<DoorValue>;

// No domain is stated for this one, so SetValue accepts 10 and above as well, and Get can return a
// value that has no constant. A switch over it needs a default.
BACNET_NAMED_ENUM(DoorStatus, uint32_t, {
  closed = 0,
  opened = 1,
  unknown = 2,
  doorFault = 3,
  unused = 4,
  none = 5,
  closing = 6,
  opening = 7,
  safetyLocked = 8,
  limitedOpened = 9,
});
using BACnetDoorStatus = BACnetEnumeration<DoorStatus>;

// The numbers are what gets encoded, so existing constants must keep theirs.
BACNET_NAMED_ENUM(DoorSecuredStatus, uint32_t, {
  secured = 0,
  unsecured = 1,
  unknown = 2,
});
// The domain runs from 0 to `unknown`, so 3 is the first value refused.
constexpr EnumDomain DomainOf(DoorSecuredStatus) {
  return {DoorSecuredStatus::unknown, "doorSecuredStatus is out of the defined ENUMERATED domain"};
}
using BACnetDoorSecuredStatus = BACnetEnumeration<DoorSecuredStatus>;

// `doorFault` is 5 here but 3 in DoorStatus; convert between the two by name, not by number.
BACNET_NAMED_ENUM(DoorAlarmState, uint32_t, {
  normal = 0,
  alarm = 1,
  doorOpenTooLong = 2,
  forcedOpen = 3,
  tamper = 4,
  doorFault = 5,
  lockDown = 6,
  freeAccess = 7,
  egressOpen = 8,
});
using BACnetDoorAlarmState = BACnetEnumeration<DoorAlarmState>;

// `unused` and `unknown` are 3 and 4 here, but 4 and 2 in DoorStatus.
BACNET_NAMED_ENUM(LockStatus, uint32_t, {
  locked = 0,
  unlocked = 1,
  lockFault = 2,
  unused = 3,
  unknown = 4,
});
// If this overload were not visible where SetValue is instantiated, the code would still compile
// and would accept every value.
constexpr EnumDomain DomainOf(LockStatus) {
  return {LockStatus::unknown, "lockStatus is out of the defined ENUMERATED domain"};
}
using BACnetLockStatus = BACnetEnumeration<LockStatus>;

// Open to further values: 7 and above are stored without a name from this list.
BACNET_NAMED_ENUM(AuthenticationStatus, uint32_t, {
  notReady = 0,
  ready = 1,
  disabled = 2,
  waitingForAuthenticationFactor = 3,
  waitingForAccompaniment = 4,
  waitingForVerification = 5,
  inProgress = 6,
});
using BACnetAuthenticationStatus = BACnetEnumeration<AuthenticationStatus>;

// `none` is the last constant and not zero; a zero value means `authorize`.
BACNET_NAMED_ENUM(AuthorizationMode, uint32_t, {
  authorize = 0,
  grantActive = 1,
  denyAll = 2,
  verificationRequired = 3,
  authorizationDelayed = 4,
  none = 5,
});
using BACnetAuthorizationMode = BACnetEnumeration<AuthorizationMode>;

// The named denials run from 128 to 164 and the other named events from 0 to 16. The numbers
// between them, and those above 164, are accepted too, so a test for 128 or more also catches
// values that are not listed here as denials.
BACNET_NAMED_ENUM(AccessEvent, uint32_t, {
  none = 0,
  granted = 1,
  muster = 2,
  passbackDetected = 3,
  duress = 4,
  trace = 5,
  lockoutMaxAttempts = 6,
  lockoutOther = 7,
  lockoutRelinquished = 8,
  lockedByHigherPriority = 9,
  outOfService = 10,
  outOfServiceRelinquished = 11,
  accompanimentBy = 12,
  authenticationFactorRead = 13,
  authorizationDelayed = 14,
  verificationRequired = 15,
  noEntryAfterGranted = 16,
  deniedDenyAll = 128,
  deniedUnknownCredential = 129,
  deniedAuthenticationUnavailable = 130,
  deniedAuthenticationFactorTimeout = 131,
  deniedIncorrectAuthenticationFactor = 132,
  deniedZoneNoAccessRights = 133,
  deniedPointNoAccessRights = 134,
  deniedNoAccessRights = 135,
  deniedOutOfTimeRange = 136,
  deniedThreatLevel = 137,
  deniedPassback = 138,
  deniedUnexpectedLocationUsage = 139,
  deniedMaxAttempts = 140,
  deniedLowerOccupancyLimit = 141,
  deniedUpperOccupancyLimit = 142,
  deniedAuthenticationFactorLost = 143,
  deniedAuthenticationFactorStolen = 144,
  deniedAuthenticationFactorDamaged = 145,
  deniedAuthenticationFactorDestroyed = 146,
  deniedAuthenticationFactorDisabled = 147,
  deniedAuthenticationFactorError = 148,
  deniedCredentialUnassigned = 149,
  deniedCredentialNotProvisioned = 150,
  deniedCredentialNotYetActive = 151,
  deniedCredentialExpired = 152,
  deniedCredentialManualDisable = 153,
  deniedCredentialLockout = 154,
  deniedCredentialMaxDays = 155,
  deniedCredentialMaxUses = 156,
  deniedCredentialInactivity = 157,
  deniedCredentialDisabled = 158,
  deniedNoAccompaniment = 159,
  deniedIncorrectAccompaniment = 160,
  deniedLockout = 161,
  deniedVerificationFailed = 162,
  deniedVerificationTimeout = 163,
  deniedOther = 164,
});
using BACnetAccessEvent = BACnetEnumeration<AccessEvent>;

// The numbers do not rise with occupancy: `normal` is 0, yet it stands beside limits numbered 1 to
// 4. Compare for equality, not by order.
BACNET_NAMED_ENUM(AccessZoneOccupancyState, uint32_t, {
  normal = 0,
  belowLowerLimit = 1,
  atLowerLimit = 2,
  atUpperLimit = 3,
  aboveUpperLimit = 4,
  disabled = 5,
  notSupported = 6,
});
using BACnetAccessZoneOccupancyState = BACnetEnumeration<AccessZoneOccupancyState>;

BACNET_NAMED_ENUM(AccessPassbackMode, uint32_t, {
  passbackOff = 0,
  hardPassback = 1,
  softPassback = 2,
});
// Accepts 0 to 2. The text is what the log shows before the refused number.
constexpr EnumDomain DomainOf(AccessPassbackMode) {
  return {AccessPassbackMode::softPassback, "accessPassbackMode is out of the defined ENUMERATED domain"};
}
using BACnetAccessPassbackMode = BACnetEnumeration<AccessPassbackMode>;

// Zero is a real type, `asset`, so it cannot stand for a type that is not set.
BACNET_NAMED_ENUM(AccessUserType, uint32_t, {
  asset = 0,
  group = 1,
  person = 2,
});
using BACnetAccessUserType = BACnetEnumeration<AccessUserType>;

// Here 0 means that nothing is disabled, unlike in AccessCredentialDisableReason.
BACNET_NAMED_ENUM(AccessCredentialDisable, uint32_t, {
  none = 0,
  disable = 1,
  disableManual = 2,
  disableLockout = 3,
});
using BACnetAccessCredentialDisable = BACnetEnumeration<AccessCredentialDisable>;

// Has no constant for "no reason": 0 is already `disabled`. The numbers do not match
// AccessCredentialDisable either: lockout is 5 here and 3 there, manual 9 here and 2 there.
BACNET_NAMED_ENUM(AccessCredentialDisableReason, uint32_t, {
  disabled = 0,
  disabledNeedsProvisioning = 1,
  disabledUnassigned = 2,
  disabledNotYetActive = 3,
  disabledExpired = 4,
  disabledLockout = 5,
  disabledMaxDays = 6,
  disabledMaxUses = 7,
  disabledInactivity = 8,
  disabledManual = 9,
});
using BACnetAccessCredentialDisableReason = BACnetEnumeration<AccessCredentialDisableReason>;

// Zero is the exemption `passback`, not the absence of one.
BACNET_NAMED_ENUM(AuthorizationExemption, uint32_t, {
  passback = 0,
  occupancyCheck = 1,
  accessRights = 2,
  lockout = 3,
  deny = 4,
  verification = 5,
  authorizationDelay = 6,
});
using BACnetAuthorizationExemption = BACnetEnumeration<AuthorizationExemption>;

// The first three constants name no particular format; code that handles formats must deal with
// them, and with numbers above 24, separately.
BACNET_NAMED_ENUM(AuthenticationFactorType, uint32_t, {
  undefined = 0,
  error = 1,
  custom = 2,
  simpleNumber16 = 3,
  simpleNumber32 = 4,
  simpleNumber56 = 5,
  simpleAlphaNumeric = 6,
  abaTrack2 = 7,
  wiegand26 = 8,
  wiegand37 = 9,
  wiegand37Facility = 10,
  facility16Card32 = 11,
  facility32Card32 = 12,
  fascN = 13,
  fascNBcd = 14,
  fascNLarge = 15,
  fascNLargeBcd = 16,
  gsa75 = 17,
  chuid = 18,
  chuidFull = 19,
  guid = 20,
  cbeffA = 21,
  cbeffB = 22,
  cbeffC = 23,
  userPassword = 24,
});
using BACnetAuthenticationFactorType = BACnetEnumeration<AuthenticationFactorType>;

// `disabled` gives no cause, while 2 to 5 each name one. These numbers are unrelated to the
// AccessEvent denials of similar name, where lost is 143.
BACNET_NAMED_ENUM(AccessAuthenticationFactorDisable, uint32_t, {
  none = 0,
  disabled = 1,
  disabledLost = 2,
  disabledStolen = 3,
  disabledDamaged = 4,
  disabledDestroyed = 5,
});
using BACnetAccessAuthenticationFactorDisable = BACnetEnumeration<AccessAuthenticationFactorDisable>;

// clang-format on

}  // namespace QVRBACnetStack
