#include "stack/application/processors/answers/ReadAckProcessors.h"

#include "stack/host/BACnetStackCallbacks.h"
#include "stack/network/BACnetNetworkParameters.h"

namespace QVRBACnetStack {

void BACnetReadPropertyAckProcessor::Process(const BACnetReadPropertyACK& ack) {
  if (!ack.GetPropertyValue()) Log().Error("property value does not exist");
}

void BACnetReadPropertyMultipleAckProcessor::Process(const ServiceContext& context,
                                                     const BACnetReadPropertyMultipleACK& ack) {
  for (const BACnetReadAccessResult& object : ack.GetListOfReadAccessResults()) {
    for (const BACnetReadResult& result : object.GetResults()) {
      if (result.HasPropertyValue()) continue;
      const BACnetError& error = result.GetPropertyAccessError();
      if (!error.IsValid()) {
        Log().Error("invalid state of read result. Only value or error should be set");
      } else if (context.callbacks.HookError) {
        context.callbacks.HookError(context.invokeId, ConfirmedService::readPropertyMultiple,
                                    {error.GetErrorClass(), error.GetErrorCode()}, context.parameters.GetPeerFields(),
                                    ErrorDetail{object.GetObjectIdentifier(), result.GetPropertyIdentifier()});
      }
    }
  }
}

void BACnetAuditLogQueryAckProcessor::Process(const BACnetAuditLogQueryACK* ack) {
  if (!ack) Log().Error("audit log query ack does not exist");
}

}  // namespace QVRBACnetStack
