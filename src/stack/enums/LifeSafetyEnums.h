// The enumerations of the Life Safety Point and Life Safety Zone objects.

#pragma once

#include "stack/enums/BACnetEnumeration.h"

namespace QVRBACnetStack {

// clang-format off

BACNET_NAMED_ENUM(LifeSafetyState, uint32_t, {
  quiet = 0,
  preAlarm = 1,
  alarm = 2,
  fault = 3,
  faultPreAlarm = 4,
  faultAlarm = 5,
  notReady = 6,
  active = 7,
  tamper = 8,
  testAlarm = 9,
  testActive = 10,
  testFault = 11,
  testFaultAlarm = 12,
  holdup = 13,
  duress = 14,
  tamperAlarm = 15,
  abnormal = 16,
  emergencyPower = 17,
  delayed = 18,
  blocked = 19,
  localAlarm = 20,
  generalAlarm = 21,
  supervisory = 22,
  testSupervisory = 23,
  nonDefaultMode = 24,
  oeoUnavailable = 25,
  oeoAlarm = 26,
  oeoPhase1Recall = 27,
  oeoEvacuate = 28,
  oeoUnaffected = 29,
  testOeoUnavailable = 30,
  testOeoAlarm = 31,
  testOeoPhase1Recall = 32,
  testOeoEvacuate = 33,
  testOeoUnaffected = 34,
});
using BACnetLifeSafetyState = BACnetEnumeration<LifeSafetyState>;

BACNET_NAMED_ENUM(LifeSafetyMode, uint32_t, {
  off = 0,
  on = 1,
  test = 2,
  manned = 3,
  unmanned = 4,
  armed = 5,
  disarmed = 6,
  prearmed = 7,
  slow = 8,
  fast = 9,
  disconnected = 10,
  enabled = 11,
  disabled = 12,
  automaticReleaseDisabled = 13,
  default_ = 14,
  activatedOeoAlarm = 15,
  activatedOeoEvacuate = 16,
  activatedOeoPhase1Recall = 17,
  activatedOeoUnavailable = 18,
  deactivated = 19,
});
using BACnetLifeSafetyMode = BACnetEnumeration<LifeSafetyMode>;

BACNET_NAMED_ENUM(LifeSafetyOperation, uint32_t, {
  none = 0,
  silence = 1,
  silenceAudible = 2,
  silenceVisual = 3,
  reset = 4,
  resetAlarm = 5,
  resetFault = 6,
  unsilence = 7,
  unsilenceAudible = 8,
  unsilenceVisual = 9,
});
using BACnetLifeSafetyOperation = BACnetEnumeration<LifeSafetyOperation>;

BACNET_NAMED_ENUM(SilencedState, uint32_t, {
  unsilenced = 0,
  audibleSilenced = 1,
  visibleSilenced = 2,
  allSilenced = 3,
});
using BACnetSilencedState = BACnetEnumeration<SilencedState>;

BACNET_NAMED_ENUM(Maintenance, uint32_t, {
  none = 0,
  periodicTest = 1,
  needServiceOperational = 2,
  needServiceInoperative = 3,
});
using BACnetMaintenance = BACnetEnumeration<Maintenance>;

// clang-format on

}  // namespace QVRBACnetStack
