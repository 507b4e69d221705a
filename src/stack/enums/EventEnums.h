// The enumerations of event reporting and fault detection.

#pragma once

#include "stack/enums/BACnetEnumeration.h"

namespace QVRBACnetStack {

// clang-format off

BACNET_NAMED_ENUM(EventState, uint32_t, {
  normal = 0,
  fault = 1,
  offnormal = 2,
  highLimit = 3,
  lowLimit = 4,
  lifeSafetyAlarm = 5,
});
using BACnetEventState = BACnetEnumeration<EventState>;

BACNET_NAMED_ENUM(EventType, uint32_t, {
  changeOfBitstring = 0,
  changeOfState = 1,
  changeOfValue = 2,
  commandFailure = 3,
  floatingLimit = 4,
  outOfRange = 5,
  changeOfLifeSafety = 8,
  extended = 9,
  bufferReady = 10,
  unsignedRange = 11,
  accessEvent = 13,
  doubleOutOfRange = 14,
  signedOutOfRange = 15,
  unsignedOutOfRange = 16,
  changeOfCharacterstring = 17,
  changeOfStatusFlags = 18,
  changeOfReliability = 19,
  none = 20,
  changeOfDiscreteValue = 21,
  changeOfTimer = 22,
});
using BACnetEventType = BACnetEnumeration<EventType>;

BACNET_NAMED_ENUM(NotifyType, uint32_t, {
  alarm = 0,
  event = 1,
  ackNotification = 2,
});
using BACnetNotifyType = BACnetEnumeration<NotifyType>;

BACNET_NAMED_ENUM(Reliability, uint32_t, {
  noFaultDetected = 0,
  noSensor = 1,
  overRange = 2,
  underRange = 3,
  openLoop = 4,
  shortedLoop = 5,
  noOutput = 6,
  unreliableOther = 7,
  processError = 8,
  multiStateFault = 9,
  configurationError = 10,
  communicationFailure = 12,
  memberFault = 13,
  monitoredObjectFault = 14,
  tripped = 15,
  lampFailure = 16,
  activationFailure = 17,
  renewDhcpFailure = 18,
  renewFdRegistrationFailure = 19,
  restartAutoNegotiationFailure = 20,
  restartFailure = 21,
  proprietaryCommandFailure = 22,
  faultsListed = 23,
  referencedObjectFault = 24,
  multiStateOutOfRange = 25,
});
using BACnetReliability = BACnetEnumeration<Reliability>;

BACNET_NAMED_ENUM(FaultType, uint32_t, {
  none = 0,
  faultCharacterstring = 1,
  faultExtended = 2,
  faultLifeSafety = 3,
  faultState = 4,
  faultStatusFlags = 5,
  faultOutOfRange = 6,
  faultListed = 7,
});
using BACnetFaultType = BACnetEnumeration<FaultType>;

// clang-format on

}  // namespace QVRBACnetStack
