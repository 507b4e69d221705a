// What remote device management leaves in a device: DeviceCommunicationControl (clause 16.1), and the backup and
// restore procedures (clause 19.1).

#include <algorithm>

#include "stack/database/BACnetDBDevice.h"
#include "stack/host/BACnetStackCallbacks.h"

namespace QVRBACnetStack {
namespace {

constexpr int64_t kSecondsPerMinute = 60;
constexpr uint64_t kMillisecondsPerMinute = 60'000;

}  // namespace

bool BACnetDBDevice::SetDeviceCommunicationControl(EnableDisable state, int64_t endTime) {
  if (state > EnableDisable::disableInitiation) {
    return Log().Error("invalid enableDisable=[%u]", static_cast<unsigned>(state));
  }
  communication_ = {.state = state, .endTime = state == EnableDisable::enable ? 0 : endTime};
  return true;
}

bool BACnetDBDevice::SetDeviceCommunicationControlForDuration(EnableDisable state, std::optional<uint16_t> minutes,
                                                              const BACnetStackCallbacks& callbacks) {
  if (!minutes || state == EnableDisable::enable) return SetDeviceCommunicationControl(state);
  if (callbacks.CallbackGetSystemTimeMilliseconds) {
    if (!SetDeviceCommunicationControl(state)) return false;
    const uint64_t now = callbacks.CallbackGetSystemTimeMilliseconds();
    communication_.endMilliseconds = now + std::min(*minutes * kMillisecondsPerMinute, UINT64_MAX - now);
    return true;
  }
  if (!callbacks.CallbackGetSystemTime) {
    return Log().Error("SetDeviceCommunicationControlForDuration: a Time Duration needs a clock");
  }
  return SetDeviceCommunicationControl(state, static_cast<int64_t>(callbacks.Now()) + *minutes * kSecondsPerMinute);
}

bool BACnetDBDevice::HasDeviceCommunicationControlExpired(const BACnetStackCallbacks& callbacks) const {
  if (communication_.endMilliseconds) {
    return callbacks.CallbackGetSystemTimeMilliseconds &&
           callbacks.CallbackGetSystemTimeMilliseconds() >= *communication_.endMilliseconds;
  }
  return communication_.endTime > 0 && static_cast<int64_t>(callbacks.Now()) >= communication_.endTime;
}

bool BACnetDBDevice::SetSystemStatus(DeviceStatus status) {
  if (status > DeviceStatus::backupInProgress) return Log().Error("Invalid systemStatus");
  systemStatus_ = status;
  return true;
}

void BACnetDBDevice::EnterBackupSystemStatus() {
  backup_.downloadWasRequired = systemStatus_ == DeviceStatus::downloadRequired;
  systemStatus_ = DeviceStatus::backupInProgress;
}

bool BACnetDBDevice::RestoreSystemStatusAfterBackup() {
  const bool downloadRequired = std::exchange(backup_.downloadWasRequired, false);
  systemStatus_ = downloadRequired ? DeviceStatus::downloadRequired : DeviceStatus::operational;
  return downloadRequired;
}

bool BACnetDBDevice::SetBackupAndRestoreState(BackupState state) {
  if (state > BackupState::restoreFailure) return Log().Error("Invalid BackupAndRestoreState");
  backup_.state = state;
  return true;
}

void BACnetDBDevice::HandleClockAdjustment(int64_t seconds) {
  if (backup_.deadline > 0) backup_.deadline = std::max<int64_t>(backup_.deadline + seconds, 1);
}

void BACnetDBDevice::ClearBackupAndRestore() {
  backup_.state = BackupState::idle;
  backup_.deadline = 0;
}

void BACnetDBDevice::AbandonBackupOrRestoreProcedure(const BACnetStackCallbacks& callbacks) {
  const ReportingScope scope;  // the lines of the abandoned procedure report as this method
  const BackupState abandoned = backup_.state;
  ClearBackupAndRestore();
  if (abandoned == BackupState::performingABackup) AbandonBackup(callbacks);
  if (abandoned == BackupState::performingARestore) AbandonRestore(callbacks);
}

void BACnetDBDevice::AbandonBackup(const BACnetStackCallbacks& callbacks) {
  if (callbacks.CallbackCompleteBackup && !callbacks.CallbackCompleteBackup(deviceInstance_)) {
    Log().Error("Failed to complete the abandoned backup");
  }
  if (systemStatus_ == DeviceStatus::backupInProgress) RestoreSystemStatusAfterBackup();
  backup_.downloadWasRequired = false;
}

void BACnetDBDevice::AbandonRestore(const BACnetStackCallbacks& callbacks) {
  const bool recovered = !callbacks.CallbackCompleteRestore || callbacks.CallbackCompleteRestore(deviceInstance_, true);
  if (!recovered) Log().Error("Failed to complete the abandoned restore");
  if (systemStatus_ == DeviceStatus::downloadInProgress) {
    systemStatus_ = recovered ? DeviceStatus::operational : DeviceStatus::downloadRequired;
  }
}

}  // namespace QVRBACnetStack
