// The backup and restore procedure (clause 19.1). The device's loop abandons one whose deadline passes.
//
//   idle -> preparing-for-backup  -> performing-a-backup  or backup-failure  -> idle
//   idle -> preparing-for-restore -> performing-a-restore or restore-failure -> idle
#include "stack/application/processors/BackupDeadline.h"
#include "stack/application/processors/device/BACnetReinitializeDeviceProcessor.h"
#include "stack/database/BACnetDBDevice.h"
#include "stack/host/BACnetStackCallbacks.h"

namespace QVRBACnetStack {
namespace {

LogSite Here(std::source_location location = std::source_location::current()) {
  return Log(location).InClass(typeid(BACnetReinitializeDeviceProcessor), "HandleReinitializedStateOfDevice");
}

}  // namespace

static bool CheckIdle(const BACnetDBDevice& device) {
  if (device.GetBackupAndRestoreState() == BackupState::idle) return true;
  return Here().Error("Device is already in the process of a backup or restore");
}

static void StartBackup(BACnetDBDevice& device, const BACnetStackCallbacks& callbacks) {
  if (!CheckIdle(device)) return;
  device.SetBackupAndRestoreState(BackupState::preparingForBackup);
  if (callbacks.CallbackPrepareBackup(device.GetDeviceInstance())) {
    device.SetBackupAndRestoreState(BackupState::performingABackup);
    device.EnterBackupSystemStatus();
  } else {
    Here().Error("Error occured during the backup preparation");
    device.SetBackupAndRestoreState(BackupState::backupFailure);
  }
  ArmBackupDeadline(device, callbacks);
}

static void EndBackup(BACnetDBDevice& device, const BACnetStackCallbacks& callbacks) {
  const BackupState state = device.GetBackupAndRestoreState();
  if (state != BackupState::performingABackup && state != BackupState::backupFailure) {
    Here().Error("Can only endBackup from performingABackup or backupFailure states");
    return;
  }
  if (!callbacks.CallbackCompleteBackup(device.GetDeviceInstance())) {
    Here().Error("Error occured during the backup completion");
  }
  if (state == BackupState::performingABackup) device.RestoreSystemStatusAfterBackup();
  device.ClearBackupAndRestore();
}

static void StartRestore(BACnetDBDevice& device, const BACnetStackCallbacks& callbacks) {
  if (!CheckIdle(device)) return;
  device.SaveDatabaseRevision();
  device.SetBackupAndRestoreState(BackupState::preparingForRestore);
  if (callbacks.CallbackPrepareRestore(device.GetDeviceInstance())) {
    device.SetBackupAndRestoreState(BackupState::performingARestore);
    device.SetSystemStatus(DeviceStatus::downloadInProgress);
  } else {
    Here().Error("Error occured during the restore preparation");
    device.SetBackupAndRestoreState(BackupState::restoreFailure);
  }
  ArmBackupDeadline(device, callbacks);
}

namespace {

bool IsRestoring(const BACnetDBDevice& device) {
  return device.GetBackupAndRestoreState() == BackupState::performingARestore;
}

bool HasRestoreBegun(const BACnetDBDevice& device) {
  return IsRestoring(device) || device.GetBackupAndRestoreState() == BackupState::restoreFailure;
}

// A device whose host could not complete the restore is left without a usable configuration.
void FinishRestore(BACnetDBDevice& device, bool completed) {
  if (IsRestoring(device))
    device.SetSystemStatus(completed ? DeviceStatus::operational : DeviceStatus::downloadRequired);
  device.ClearBackupAndRestore();
}

}  // namespace

static void EndRestore(BACnetDBDevice& device, const BACnetStackCallbacks& callbacks) {
  if (!HasRestoreBegun(device)) {
    Here().Error("Can only endRestore from performingARestore or restoreFailure states");
    return;
  }
  const bool completed = callbacks.CallbackCompleteRestore(device.GetDeviceInstance(), /*aborted=*/false);
  if (!completed) {
    Here().Error("Error occured during the restore completion/cleanup");
  } else if (IsRestoring(device)) {
    device.SetLastRestoreTime(static_cast<int64_t>(callbacks.Now()));
    device.AdvanceDatabaseRevisionAfterRestore();
  }
  FinishRestore(device, completed);
}

static void AbortRestore(BACnetDBDevice& device, const BACnetStackCallbacks& callbacks) {
  if (!HasRestoreBegun(device)) {
    Here().Error("Attempted to abortRestore when not in the performingARestore or restoreFailure state, state=[%u]",
                 static_cast<unsigned>(device.GetBackupAndRestoreState()));
    return;
  }
  const bool completed = callbacks.CallbackCompleteRestore(device.GetDeviceInstance(), /*aborted=*/true);
  if (!completed) Here().Error("Error occured during the aborted restore completion/cleanup");
  FinishRestore(device, completed);
}

void BACnetReinitializeDeviceProcessor::HandleReinitializedStateOfDevice(ReinitializedStateOfDevice state,
                                                                         const BACnetStackCallbacks& callbacks,
                                                                         BACnetDBDevice& device) {
  if (!IsBackupOrRestoreStep(state)) return;
  if (const char* missing = FindMissingBackupCallback(callbacks)) {
    Log().Error("%s", missing);
    return;
  }
  switch (state) {
    case ReinitializedStateOfDevice::startBackup:
      return StartBackup(device, callbacks);
    case ReinitializedStateOfDevice::endBackup:
      return EndBackup(device, callbacks);
    case ReinitializedStateOfDevice::startRestore:
      return StartRestore(device, callbacks);
    case ReinitializedStateOfDevice::endRestore:
      return EndRestore(device, callbacks);
    default:
      return AbortRestore(device, callbacks);
  }
}

const char* BACnetReinitializeDeviceProcessor::FindMissingBackupCallback(const BACnetStackCallbacks& callbacks) {
  if (!callbacks.CallbackGetSystemTime) {
    return "GetSystemTime callback is missing. Register the CallbackGetSystem functions as current time is required "
           "for Backup and Restore timers";
  }
  if (!callbacks.CallbackPrepareBackup || !callbacks.CallbackCompleteBackup) {
    return "Backup callbacks are missing. Register the CallbackPrepareBackup and CallbackCompleteBackup functions for "
           "Backup functionality";
  }
  if (!callbacks.CallbackPrepareRestore || !callbacks.CallbackCompleteRestore) {
    return "Restore callbacks are missing. Register the CallbackPrepareRestore and CallbackCompleteRestore functions "
           "for Restore functionality";
  }
  return nullptr;
}

}  // namespace QVRBACnetStack
