#pragma once

#include <cstdint>

#include "stack/encoding/NamedEnum.h"

namespace QVRBACnetStack {

/// BACnetObjectType (ASHRAE 135 clause 21). Type 38, Network Security, was withdrawn.
// clang-format off
BACNET_NAMED_ENUM(ObjectType, uint16_t, {
  analogInput = 0,
  analogOutput = 1,
  analogValue = 2,
  binaryInput = 3,
  binaryOutput = 4,
  binaryValue = 5,
  calendar = 6,
  command = 7,
  device = 8,
  eventEnrollment = 9,
  file = 10,
  group = 11,
  loop = 12,
  multiStateInput = 13,
  multiStateOutput = 14,
  notificationClass = 15,
  program = 16,
  schedule = 17,
  averaging = 18,
  multiStateValue = 19,
  trendLog = 20,
  lifeSafetyPoint = 21,
  lifeSafetyZone = 22,
  accumulator = 23,
  pulseConverter = 24,
  eventLog = 25,
  globalGroup = 26,
  trendLogMultiple = 27,
  loadControl = 28,
  structuredView = 29,
  accessDoor = 30,
  timer = 31,
  accessCredential = 32,
  accessPoint = 33,
  accessRights = 34,
  accessUser = 35,
  accessZone = 36,
  credentialDataInput = 37,
  bitstringValue = 39,
  characterstringValue = 40,
  datePatternValue = 41,
  dateValue = 42,
  datetimePatternValue = 43,
  datetimeValue = 44,
  integerValue = 45,
  largeAnalogValue = 46,
  octetstringValue = 47,
  positiveIntegerValue = 48,
  timePatternValue = 49,
  timeValue = 50,
  notificationForwarder = 51,
  alertEnrollment = 52,
  channel = 53,
  lightingOutput = 54,
  binaryLightingOutput = 55,
  networkPort = 56,
  elevatorGroup = 57,
  escalator = 58,
  lift = 59,
  staging = 60,
  auditLog = 61,
  auditReporter = 62,
  color = 63,
  colorTemperature = 64,
});
// clang-format on

/// Whether the type lies in the range that the standard leaves to vendors.
constexpr bool IsProprietary(ObjectType type) { return type >= ObjectType{128} && type <= ObjectType{1023}; }

}  // namespace QVRBACnetStack
