#include "stack/application/processors/device/BACnetLifeSafetyOperationProcessor.h"

#include "stack/database/BACnetDBDevice.h"
#include "stack/host/BACnetStackCallbacks.h"
#include "stack/objects/life_safety/LifeSafetyOperations.h"
#include "stack/profile/ErrorCodeTables.h"

namespace QVRBACnetStack {
namespace {

using Here = InProcessOf<BACnetLifeSafetyOperationProcessor>;

constexpr LifeSafetyOperation kLastStandardOperation = LifeSafetyOperation::unsilenceVisual;
constexpr LifeSafetyOperation kFirstProprietaryOperation{64};
constexpr LifeSafetyOperation kLastDeliverableOperation{255};

}  // namespace

static bool CheckTarget(const ServiceContext& context, ObjectType type, uint32_t instance) {
  if (!context.device.ObjectExists({type, instance})) {
    return Error({context.error, Here()}, ErrorClass::object, ErrorCode::unknownObject,
                 "LifeSafetyOperation target object does not exist: type=[%u] instance=[%u]",
                 static_cast<unsigned>(type), instance);
  }
  const bool isLifeSafetyObject = type == ObjectType::lifeSafetyPoint || type == ObjectType::lifeSafetyZone;
  if (isLifeSafetyObject || context.callbacks.CallbackLifeSafetyOperation) return true;
  return Error({context.error, Here()}, ErrorClass::object, ErrorCode::optionalFunctionalityNotSupported,
               "LifeSafetyOperation target object does not support the service (no host callback registered): "
               "type=[%u] instance=[%u]",
               static_cast<unsigned>(type), instance);
}

static bool CheckOperation(const ServiceContext& context, LifeSafetyOperation operation) {
  const auto number = static_cast<unsigned>(operation);
  if (operation > kLastDeliverableOperation) {
    return Error({context.error, Here()}, ErrorClass::object, ErrorCode::valueOutOfRange,
                 "LifeSafetyOperation request value [%u] is above 255 and cannot be delivered without truncation",
                 number);
  }
  if (operation > kLastStandardOperation && operation < kFirstProprietaryOperation) {
    return Error({context.error, Here()}, ErrorClass::object, ErrorCode::valueOutOfRange,
                 "LifeSafetyOperation request value is in the reserved range (10-63): %u", number);
  }
  const bool isKnown = operation != LifeSafetyOperation::none && operation <= kLastStandardOperation;
  if (isKnown || context.callbacks.CallbackLifeSafetyOperation) return true;
  return Error(
      {context.error, Here()}, ErrorClass::object, ErrorCode::valueOutOfRange,
      "LifeSafetyOperation request [%u] is not an operation the stack can perform (no host callback registered)",
      number);
}

static bool AskHost(const ServiceContext& context, const BACnetLifeSafetyOperationRequest& request) {
  const auto& callback = context.callbacks.CallbackLifeSafetyOperation;
  ErrorCode code = ErrorCode::success;
  if (!callback || callback(context.device.GetDeviceInstance(), request, code)) return true;

  if (code == ErrorCode::success || !IsErrorCodeForErrorPDU(code)) code = ErrorCode::other;
  const ErrorClass errorClass = code == ErrorCode::serviceRequestDenied ? ErrorClass::services : ErrorClass::object;
  return Error({context.error, Here()}, errorClass, code,
               "CallbackLifeSafetyOperation responded with errorClass=[%u], errorCode=[%u]",
               static_cast<unsigned>(errorClass), static_cast<unsigned>(code));
}

bool BACnetLifeSafetyOperationProcessor::Process(const ServiceContext& context,
                                                 const BACnetLifeSafetyOperationRequest& request) {
  if (request.HasObjectIdentifier() && !CheckTarget(context, request.GetObjectType(), request.GetObjectInstance())) {
    return false;
  }
  if (!CheckOperation(context, request.GetRequest()) || !AskHost(context, request)) return false;

  std::optional<BACnetObjectIdentifier> target;
  if (request.HasObjectIdentifier()) target.emplace(request.GetObjectType(), request.GetObjectInstance());
  ApplyLifeSafetyOperation(context.device, context.callbacks, target, request.GetRequest());
  return true;
}

}  // namespace QVRBACnetStack
