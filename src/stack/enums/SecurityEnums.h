// The enumerations of auditing, and of the authentication and authorization of network peers.

#pragma once

#include "stack/enums/BACnetEnumeration.h"

namespace QVRBACnetStack {

// clang-format off

BACNET_NAMED_ENUM(AuditLevel, uint32_t, {
  none = 0,
  auditAll = 1,
  auditConfig = 2,
  defaultLevel = 3,
});
using BACnetAuditLevel = BACnetEnumeration<AuditLevel>;

// `delete_` ends in an underscore because `delete` is a C++ keyword and cannot name an enumerator.
BACNET_NAMED_ENUM(AuditOperation, uint32_t, {
  read = 0,
  write = 1,
  create = 2,
  delete_ = 3,
  lifeSafety = 4,
  acknowledgeAlarm = 5,
  deviceDisableComm = 6,
  deviceEnableComm = 7,
  deviceReset = 8,
  deviceBackup = 9,
  deviceRestore = 10,
  subscription = 11,
  notification = 12,
  auditingFailure = 13,
  networkChanges = 14,
  general = 15,
});
using BACnetAuditOperation = BACnetEnumeration<AuditOperation>;

// Zero is the value that allows, so a value-initialized decision reads as `allowMatch`, and a
// plain non-zero test means denied.
BACNET_NAMED_ENUM(AuthenticationDecision, uint32_t, {
  allowMatch = 0,
  denyMismatch = 1,
  denyNonRelay = 2,
});
using BACnetAuthenticationDecision = BACnetEnumeration<AuthenticationDecision>;

// Two values allow, 0 and 1, and those from 2 up deny. A check against `allowByToken` alone would
// turn away a peer that local policy admits.
BACNET_NAMED_ENUM(AuthorizationDecision, uint32_t, {
  allowByToken = 0,
  allowByLocalPolicy = 1,
  denyNoTokenOrPolicy = 2,
  denyNotBefore = 3,
  denyNotAfter = 4,
  denyTargetDevice = 5,
  denyTargetGroup = 6,
  denyClientDevice = 7,
  denyClientMethod = 8,
  denyScope = 9,
  denyIssuer = 10,
  denyRevoked = 11,
  denySignature = 12,
  denyOther = 13,
});
using BACnetAuthorizationDecision = BACnetEnumeration<AuthorizationDecision>;

// Misconfiguration has two values, 3 and 4, so a test for one of them misses the other.
BACNET_NAMED_ENUM(AuthorizationPosture, uint32_t, {
  open = 0,
  proprietary = 1,
  configured = 2,
  misconfiguredPartial = 3,
  misconfiguredTotal = 4,
});
using BACnetAuthorizationPosture = BACnetEnumeration<AuthorizationPosture>;

// The values run from the narrowest origin to the widest, so a larger number is a looser
// constraint and zero is the strictest.
BACNET_NAMED_ENUM(AuthorizationConstraintOrigin, uint32_t, {
  directConnect = 0,
  sameNetwork = 1,
  anyNetwork = 2,
});
using BACnetAuthorizationConstraintOriginEnum = BACnetEnumeration<AuthorizationConstraintOrigin>;

// As with the origin, a larger number is looser: `anyMethod` is 2, while a value-initialized
// constraint demands `certified`.
BACNET_NAMED_ENUM(AuthorizationConstraintAuthentication, uint32_t, {
  certified = 0,
  securePath = 1,
  anyMethod = 2,
});
using BACnetAuthorizationConstraintAuthenticationEnum = BACnetEnumeration<AuthorizationConstraintAuthentication>;

// clang-format on

}  // namespace QVRBACnetStack
