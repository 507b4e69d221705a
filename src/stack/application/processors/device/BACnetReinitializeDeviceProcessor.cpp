#include "stack/application/processors/device/BACnetReinitializeDeviceProcessor.h"

#include "stack/application/BACnetStackMessageGenerator.h"
#include "stack/database/BACnetDBDevice.h"
#include "stack/database/ports/NetworkPortActivation.h"
#include "stack/encoding/Allocation.h"
#include "stack/host/BACnetStackCallbacks.h"
#include "stack/profile/ErrorCodeTables.h"

namespace QVRBACnetStack {
namespace {

using Here = InProcessOf<BACnetReinitializeDeviceProcessor>;
using State = ReinitializedStateOfDevice;

// This service lists two codes under a class that is not their usual one.
ErrorClass ClassOfRefusal(ErrorCode code) {
  if (code == ErrorCode::optionalFunctionalityNotSupported) return ErrorClass::services;
  if (code == ErrorCode::invalidConfigurationData) return ErrorClass::property;
  return GetErrorClassForErrorCode(code);
}

}  // namespace

static bool AskHost(const ServiceContext& context, const BACnetReinitializeDeviceRequest& request) {
  ErrorCode code = ErrorCode::success;
  if (context.callbacks.CallbackReinitializeDevice(context.device.GetDeviceInstance(),
                                                   request.GetReinitializedStateOfDevice(),
                                                   request.GetPasswordIfPresent(), code)) {
    return true;
  }
  if (code == ErrorCode::abortOther) {
    return Abort({context.error, Here()}, AbortReason::other, "CallbackReinitializeDevice asked for an Abort(other)");
  }
  if (code == ErrorCode::other || code == ErrorCode::success || !IsErrorCodeForErrorPDU(code)) {
    return Error({context.error, Here()}, ErrorClass::services, ErrorCode::serviceRequestDenied,
                 "CallbackReinitializeDevice refused without a usable error code [%u]; answering SERVICES / "
                 "SERVICE_REQUEST_DENIED",
                 static_cast<unsigned>(code));
  }
  return Error(context.error, ClassOfRefusal(code), code);
}

namespace {

Failed RefusePendingChanges(BACnetStackErrorContainer& error) {
  return Error(error, ErrorClass::property, ErrorCode::invalidConfigurationData);
}

}  // namespace

bool BACnetReinitializeDeviceProcessor::Process(const ServiceContext& context,
                                                const BACnetReinitializeDeviceRequest& request) {
  BACnetDBDevice& device = context.device;
  if (!context.callbacks.CallbackReinitializeDevice) {
    return Error(context.error, ErrorClass::services, ErrorCode::serviceRequestDenied,
                 "callback for reinitializeDevice does not exist; answering SERVICES / SERVICE_REQUEST_DENIED");
  }
  const State state = request.GetReinitializedStateOfDevice();
  if (state > State::activateChanges) {
    return Reject(context.error, RejectReason::undefinedEnumeration,
                  "invalid reinitialized state of device=[%u]. Must be between 0 and 7 inclusively",
                  static_cast<unsigned>(state));
  }
  if (!CheckDeviceState(context, state)) return false;

  bool isAdmissible = false;
  if (!TryAllocate([&] { isAdmissible = CanApplyPendingNetworkPortChanges(device, state, context.callbacks); })) {
    return Abort(context.error, AbortReason::outOfResources,
                 "Out of memory checking the pending Network Port changes; the device is not reinitialized");
  }
  if (!isAdmissible) return RefusePendingChanges(context.error);
  if (!AskHost(context, request)) return false;
  bool isApplied = false;
  if (!TryAllocate([&] { isApplied = ApplyNetworkPortChanges(device, state, context.callbacks); })) {
    return Abort(context.error, AbortReason::outOfResources,
                 "Out of memory activating the pending Network Port changes");
  }
  if (!isApplied) return RefusePendingChanges(context.error);

  const bool restarts = state == State::coldstart || state == State::warmstart;
  if (restarts) device.SetDeviceCommunicationControl(EnableDisable::enable);
  BACnetStackMessageGenerator::SendSimpleAck(context, ConfirmedService::reinitializeDevice);
  HandleReinitializedStateOfDevice(state, context.callbacks, device);
  return true;
}

bool BACnetReinitializeDeviceProcessor::CheckDeviceState(const ServiceContext& context, State state) {
  const bool isIdle = context.device.GetBackupAndRestoreState() == BackupState::idle;
  if (!isIdle && (state == State::warmstart || state == State::activateChanges)) {
    return Error({context.error, Here()}, ErrorClass::device, ErrorCode::configurationInProgress,
                 "ReinitializeDevice state=[%u] refused: a backup or restore is in progress",
                 static_cast<unsigned>(state));
  }
  if (state == State::startBackup || state == State::startRestore) {
    if (!isIdle) {
      return Error({context.error, Here()}, ErrorClass::device, ErrorCode::configurationInProgress,
                   "Device is already in the process of a backup or restore");
    }
    if (const char* missing = FindMissingBackupCallback(context.callbacks)) {
      return Error({context.error, Here()}, ErrorClass::services, ErrorCode::optionalFunctionalityNotSupported, "%s",
                   missing);
    }
  }
  if (context.device.IsDeviceCommunicationDisabled() && IsBackupOrRestoreStep(state)) {
    return Error(
        {context.error, Here()}, ErrorClass::services, ErrorCode::communicationDisabled,
        "Communication has been disabled (DISABLE) and received ReinitializeDevice with a backup or restore state");
  }
  return true;
}

}  // namespace QVRBACnetStack
