#include "stack/application/processors/messages/MessageProcessors.h"

#include "stack/apdu/BACnetErrorPDU.h"
#include "stack/host/BACnetStackCallbacks.h"
#include "stack/network/BACnetNetworkParameters.h"
#include "stack/profile/ErrorCodeTables.h"
#include "stack/services/errors/BACnetConfirmedPrivateTransferError.h"

namespace QVRBACnetStack {

bool BACnetTextMessageProcessor::ProcessConfirmed(const ServiceContext& context, const BACnetTextMessage& message) {
  const auto& hook = context.callbacks.HookTextMessage;
  if (!hook) return Error(context.error, ErrorClass::services, ErrorCode::serviceRequestDenied);

  ErrorAnswer refusal;
  if (hook(message, context.parameters.GetPeerFields(), refusal)) return true;
  if (IsErrorCodeForErrorPDU(refusal.errorCode)) return Error(context.error, refusal.errorClass, refusal.errorCode);
  return Error({context.error, InProcessOf<BACnetTextMessageProcessor>()}, ErrorClass::services,
               ErrorCode::serviceRequestDenied,
               "HookTextMessage refused with an error code that is not sendable in an Error PDU [%u]; answering "
               "SERVICES / SERVICE_REQUEST_DENIED",
               static_cast<unsigned>(refusal.errorCode));
}

void BACnetTextMessageProcessor::ProcessUnconfirmed(const ServiceContext& context, const BACnetTextMessage& message) {
  ErrorAnswer ignored;
  if (const auto& hook = context.callbacks.HookTextMessage) hook(message, context.parameters.GetPeerFields(), ignored);
}

std::unique_ptr<BACnetPDU> BACnetPrivateTransferProcessor::ProcessConfirmed(const ServiceContext& context,
                                                                            const BACnetPrivateTransfer& request) {
  const BACnetConfirmedPrivateTransferError refusal(ErrorClass::services, ErrorCode::serviceRequestDenied,
                                                    request.GetVendorId(), request.GetServiceNumber());
  return TryMake<BACnetErrorPDU>(refusal, context.invokeId);
}

}  // namespace QVRBACnetStack
