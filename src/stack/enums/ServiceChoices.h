/*
 * Numbers the BACnet services in three separate ways: one for confirmed requests, one for
 * unconfirmed requests, and one that merges both as bit positions. The two service choices
 * overlap, so a number means something only together with the kind of request: 8 is
 * `addListElement` when confirmed and `whoIs` when unconfirmed. Converting a choice to its bit
 * takes a mapping by name, since a cast is right for only some of the confirmed services.
 */
#pragma once

#include <cstdint>

#include "stack/encoding/NamedEnum.h"

namespace QVRBACnetStack {

// clang-format off

// The service choice in the header of a confirmed request and of its answer.
BACNET_NAMED_ENUM(ConfirmedService, uint8_t, {
  acknowledgeAlarm = 0,
  confirmedCovNotification = 1,
  confirmedEventNotification = 2,
  getAlarmSummary = 3,
  getEnrollmentSummary = 4,
  subscribeCov = 5,
  atomicReadFile = 6,
  atomicWriteFile = 7,
  addListElement = 8,
  removeListElement = 9,
  createObject = 10,
  deleteObject = 11,
  readProperty = 12,
  readPropertyMultiple = 14,
  writeProperty = 15,
  writePropertyMultiple = 16,
  deviceCommunicationControl = 17,
  confirmedPrivateTransfer = 18,
  confirmedTextMessage = 19,
  reinitializeDevice = 20,
  vtOpen = 21,
  vtClose = 22,
  vtData = 23,
  readRange = 26,
  lifeSafetyOperation = 27,
  subscribeCovProperty = 28,
  getEventInformation = 29,
  subscribeCovPropertyMultiple = 30,
  confirmedCovNotificationMultiple = 31,
  confirmedAuditNotification = 32,
  auditLogQuery = 33,
  authRequest = 34,
});

// The service choice in the header of an unconfirmed request.
BACNET_NAMED_ENUM(UnconfirmedService, uint8_t, {
  iAm = 0,
  iHave = 1,
  unconfirmedCovNotification = 2,
  unconfirmedEventNotification = 3,
  unconfirmedPrivateTransfer = 4,
  unconfirmedTextMessage = 5,
  timeSynchronization = 6,
  whoHas = 7,
  whoIs = 8,
  utcTimeSynchronization = 9,
  writeGroup = 10,
  unconfirmedCovNotificationMultiple = 11,
  unconfirmedAuditNotification = 12,
  whoAmI = 13,
  youAre = 14,
});

// clang-format on

// The bit of each service in Protocol_Services_Supported.
enum class ServicesSupported : uint32_t {
  acknowledgeAlarm = 0,
  confirmedCovNotification = 1,
  confirmedEventNotification = 2,
  getAlarmSummary = 3,
  getEnrollmentSummary = 4,
  subscribeCov = 5,
  atomicReadFile = 6,
  atomicWriteFile = 7,
  addListElement = 8,
  removeListElement = 9,
  createObject = 10,
  deleteObject = 11,
  readProperty = 12,
  // Bit 13 has no counterpart in `ConfirmedService`, which goes from 12 to 14.
  readPropertyConditional = 13,
  readPropertyMultiple = 14,
  writeProperty = 15,
  writePropertyMultiple = 16,
  deviceCommunicationControl = 17,
  confirmedPrivateTransfer = 18,
  confirmedTextMessage = 19,
  reinitializeDevice = 20,
  vtOpen = 21,
  vtClose = 22,
  vtData = 23,
  authenticate = 24,
  requestKey = 25,
  // Up to `whoIs` the bit is the unconfirmed choice plus 26, so `whoIs` is 8 + 26 = 34.
  iAm = 26,
  iHave = 27,
  unconfirmedCovNotification = 28,
  unconfirmedEventNotification = 29,
  unconfirmedPrivateTransfer = 30,
  unconfirmedTextMessage = 31,
  timeSynchronization = 32,
  whoHas = 33,
  whoIs = 34,
  // Neither pattern holds from here on: `readRange` is choice 26 but bit 35, and a cast would give
  // the bit of `iAm`.
  readRange = 35,
  utcTimeSynchronization = 36,
  lifeSafetyOperation = 37,
  subscribeCovProperty = 38,
  getEventInformation = 39,
  writeGroup = 40,
  subscribeCovPropertyMultiple = 41,
  confirmedCovNotificationMultiple = 42,
  unconfirmedCovNotificationMultiple = 43,
  confirmedAuditNotification = 44,
  auditLogQuery = 45,
  unconfirmedAuditNotification = 46,
  whoAmI = 47,
  youAre = 48,
  authRequest = 49,
};

// One more than the highest bit, `authRequest` at 49, and to be raised by hand with a new last
// bit. Fifty bits do not fit a 32-bit mask.
inline constexpr uint32_t kServicesSupportedBitCount = 50;

}  // namespace QVRBACnetStack
