#include "stack/application/processors/device/BACnetDeviceCommunicationControlProcessor.h"

#include "stack/database/BACnetDBDevice.h"
#include "stack/host/BACnetStackCallbacks.h"

namespace QVRBACnetStack {
namespace {

using Here = InProcessOf<BACnetDeviceCommunicationControlProcessor>;

}  // namespace

static bool AskHost(const ServiceContext& context, const BACnetDeviceCommunicationControlRequest& request,
                    std::optional<uint16_t> minutes) {
  const auto& callback = context.callbacks.CallbackDeviceCommunicationControl;
  if (!callback) {
    return Error({context.error, Here()}, ErrorClass::security, ErrorCode::passwordFailure,
                 "CallbackDeviceCommunicationControl has not been registered - refusing DeviceCommunicationControl "
                 "rather than applying it unauthenticated");
  }
  ErrorCode code = ErrorCode::passwordFailure;
  if (callback(context.device.GetDeviceInstance(), request.GetEnableDisable(), request.GetPasswordIfPresent(), minutes,
               code)) {
    return true;
  }
  const bool isAboutService =
      code == ErrorCode::serviceRequestDenied || code == ErrorCode::optionalFunctionalityNotSupported;
  const ErrorClass errorClass = isAboutService ? ErrorClass::services : ErrorClass::security;
  if (!isAboutService) code = ErrorCode::passwordFailure;
  return Error({context.error, Here()}, errorClass, code,
               "CallbackDeviceCommunicationControl responded with errorClass=[%u], errorCode=[%u]",
               static_cast<unsigned>(errorClass), static_cast<unsigned>(code));
}

static bool Apply(const ServiceContext& context, EnableDisable state, std::optional<uint16_t> minutes) {
  switch (state) {
    case EnableDisable::enable:
      if (context.device.SetDeviceCommunicationControl(state)) return true;
      return Error({context.error, Here()}, ErrorClass::device, ErrorCode::internalError,
                   "failed to enable device communication control settings in the device");
    case EnableDisable::disableInitiation:
      if (context.device.SetDeviceCommunicationControlForDuration(state, minutes, context.callbacks)) return true;
      return Error({context.error, Here()}, ErrorClass::device, ErrorCode::internalError,
                   "failed to set the device communication control settings in the device");
    case EnableDisable::disable:
      return Error({context.error, Here()}, ErrorClass::services, ErrorCode::serviceRequestDenied,
                   "If the request is valid and the 'Enable/Disable' parameter is the deprecated value DISABLE");
  }
  return Reject({context.error, Here()}, RejectReason::undefinedEnumeration,
                "received invalid enableDisable value=[%u]", static_cast<unsigned>(state));
}

bool BACnetDeviceCommunicationControlProcessor::Process(const ServiceContext& context,
                                                        const BACnetDeviceCommunicationControlRequest& request) {
  const EnableDisable state = request.GetEnableDisable();
  std::optional<uint16_t> minutes;
  if (request.HasTimeDuration()) minutes = request.GetTimeDuration();

  const bool disables = state == EnableDisable::disable || state == EnableDisable::disableInitiation;
  const bool hasClock = context.callbacks.CallbackGetSystemTime || context.callbacks.CallbackGetSystemTimeMilliseconds;
  if (minutes && disables && !hasClock) {
    return Error(context.error, ErrorClass::services, ErrorCode::optionalFunctionalityNotSupported,
                 "The device does not have a clock and the 'Time Duration' parameter is not set to 'indefinite'");
  }
  return AskHost(context, request, minutes) && Apply(context, state, minutes);
}

}  // namespace QVRBACnetStack
