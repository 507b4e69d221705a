// The enumerations of the Device object and of the services that manage a device.

#pragma once

#include "stack/enums/BACnetEnumeration.h"

namespace QVRBACnetStack {

// clang-format off

BACNET_NAMED_ENUM(Segmentation, uint32_t, {
  segmentedBoth = 0,
  segmentedTransmit = 1,
  segmentedReceive = 2,
  noSegmentation = 3,
});
using BACnetSegmentation = BACnetEnumeration<Segmentation>;

// No domain is stated, so 6 and above are accepted and callers must expect a status without a
// constant.
BACNET_NAMED_ENUM(DeviceStatus, uint32_t, {
  operational = 0,
  operationalReadOnly = 1,
  downloadRequired = 2,
  downloadInProgress = 3,
  nonOperational = 4,
  backupInProgress = 5,
});
using BACnetDeviceStatus = BACnetEnumeration<DeviceStatus>;

// Backup and restore share one sequence of numbers; each has its own preparing, performing and
// failure value.
BACNET_NAMED_ENUM(BackupState, uint32_t, {
  idle = 0,
  preparingForBackup = 1,
  preparingForRestore = 2,
  performingABackup = 3,
  performingARestore = 4,
  backupFailure = 5,
  restoreFailure = 6,
});
using BACnetBackupState = BACnetEnumeration<BackupState>;

// Not interchangeable with ReinitializedStateOfDevice: `coldstart` is 1 here and 0 there,
// `activateChanges` 8 here and 7 there.
BACNET_NAMED_ENUM(RestartReason, uint32_t, {
  unknown = 0,
  coldstart = 1,
  warmstart = 2,
  detectedPowerLost = 3,
  detectedPoweredOff = 4,
  hardwareWatchdog = 5,
  softwareWatchdog = 6,
  suspended = 7,
  activateChanges = 8,
});
using BACnetRestartReason = BACnetEnumeration<RestartReason>;

// Zero is a real request, `coldstart`, so a zeroed value does not mean "nothing asked".
BACNET_NAMED_ENUM(ReinitializedStateOfDevice, uint32_t, {
  coldstart = 0,
  warmstart = 1,
  startBackup = 2,
  endBackup = 3,
  startRestore = 4,
  endRestore = 5,
  abortRestore = 6,
  activateChanges = 7,
});
using BACnetReinitializedStateOfDevice = BACnetEnumeration<ReinitializedStateOfDevice>;

// Runs against a bool: 0 enables, and a true cast to this type would give `disable`.
BACNET_NAMED_ENUM(EnableDisable, uint32_t, {
  enable = 0,
  disable = 1,
  disableInitiation = 2,
});
using BACnetEnableDisable = BACnetEnumeration<EnableDisable>;

// Although only two values are named, SetValue accepts others too.
BACNET_NAMED_ENUM(MessagePriority, uint32_t, {
  normal = 0,
  urgent = 1,
});
using BACnetMessagePriority = BACnetEnumeration<MessagePriority>;

BACNET_NAMED_ENUM(VTClass, uint32_t, {
  defaultTerminal = 0,
  ansiX364 = 1,
  decVt52 = 2,
  decVt100 = 3,
  decVt220 = 4,
  hp70094 = 5,
  ibm3130 = 6,
});
// The limit is a number without a constant, so unnamed classes from 7 to 65535 pass and 65536 is
// the first refused. New constants up to that limit need no change here.
constexpr EnumDomain DomainOf(VTClass) {
  return {VTClass{65535}, "vtClass is above the 65535 that Table 23-1 allows"};
}
using BACnetVTClass = BACnetEnumeration<VTClass>;

// clang-format on

}  // namespace QVRBACnetStack
