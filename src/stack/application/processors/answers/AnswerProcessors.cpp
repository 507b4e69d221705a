/*
 * Handles what servers send back for the confirmed requests of this stack. Acknowledgments are
 * passed to a host hook or to a typed processor, provided that the parameters mark them as answers
 * to a sent request. Errors, rejects and server aborts instead go through EndRefusedRequest, which
 * records the outcome and closes the request in the link's database. The host is told only after
 * that, and only if there was such a request.
 */
#include "stack/application/processors/answers/AnswerProcessors.h"

#include "stack/application/processors/answers/ReadAckProcessors.h"
#include "stack/database/BACnetDatabase.h"
#include "stack/datalink/BACnetDataLink.h"
#include "stack/host/BACnetStackCallbacks.h"
#include "stack/services/errors/BACnetSubscribeCOVPropertyMultipleError.h"
#include "stack/services/errors/BACnetWritePropertyMultipleError.h"
#include "stack/transaction/ClientTransactions.h"

namespace QVRBACnetStack {
namespace {

// The invoke ID alone is not enough, as two peers may both answer under 7. The sender's network
// key tells them apart.
SentConfirmedRequestKey AnsweredRequest(const ServiceContext& context) {
  return {context.invokeId, BACnetStackNetworkKey::SenderOf(context.parameters)};
}

// False when we sent no such request.
bool EndRefusedRequest(const ServiceContext& context, std::optional<Reliability> result, bool datatypeRefused) {
  BACnetStackSentConfirmedRequests& requests = context.link.GetDatabase().GetSentConfirmedRequests();
  const SentConfirmedRequestKey key = AnsweredRequest(context);
  // The result and the datatype mark are set before CompleteRequest, while the request is still
  // open under this key.
  if (result) requests.SetResult(key, *result);
  if (datatypeRefused) requests.MarkDatatypeRefused(key);
  return requests.CompleteRequest(key, /*acknowledged=*/false);
}

// An error as the host is told of it.
struct ErrorReport {
  ErrorAnswer error;
  std::optional<ErrorDetail> detail = {};
};

ErrorReport Describe(const BACnetErrorBase& error) {
  // The outer class and code are the default, and remain when no more specific error is found
  // below.
  ErrorReport report{{error.GetErrorClass(), error.GetErrorCode()}};
  if (const auto* writes = dynamic_cast<const BACnetWritePropertyMultipleError*>(&error)) {
    const BACnetObjectPropertyReference& attempt = writes->GetFirstFailedWriteAttempt();
    report.detail = {attempt.GetObjectIdentifier(), attempt.GetPropertyIdentifier()};
  }
  const auto* subscriptions = dynamic_cast<const BACnetSubscribeCOVPropertyMultipleError*>(&error);
  // The cast gives null for other kinds of error. Without a valid failed subscription the outer
  // error stands and no detail is added.
  if (subscriptions && subscriptions->GetFirstFailedSubscription().IsValid()) {
    const BACnetFirstFailedSubscription& failed = subscriptions->GetFirstFailedSubscription();
    // The error of the failed subscription replaces the outer one, so that the host gets the
    // reason that belongs to the object and property in the detail.
    report.error = {failed.GetErrorType().GetErrorClass(), failed.GetErrorType().GetErrorCode()};
    report.detail = {failed.GetMonitoredObjectIdentifier(),
                     failed.GetMonitoredPropertyReference().GetPropertyIdentifier()};
  }
  return report;
}

}  // namespace

void BACnetSimpleAckProcessor::Process(const ServiceContext& context, const BACnetSimpleACKPDU& ack) {
  if (!context.parameters.IsAnswerToSentRequest() || !context.callbacks.HookSimpleAck) return;
  context.callbacks.HookSimpleAck(ack.GetInvokeId(), ack.GetServiceChoice(), context.parameters.GetPeerFields());
}

void BACnetComplexAckProcessor::Process(const ServiceContext& context, const BACnetComplexACKPDU& ack) {
  if (!context.parameters.IsAnswerToSentRequest()) return;
  switch (ack.GetServiceChoice()) {
    case ConfirmedService::readProperty:
      if (const auto* read = ack.GetServiceAckAs<BACnetReadPropertyACK>()) {
        BACnetReadPropertyAckProcessor::Process(*read);
      } else {
        Log().Error("readProperty ack does not exist");
      }
      break;
    case ConfirmedService::readPropertyMultiple:
      if (const auto* reads = ack.GetServiceAckAs<BACnetReadPropertyMultipleACK>()) {
        BACnetReadPropertyMultipleAckProcessor::Process(context, *reads);
      } else {
        Log().Error("readPropertyMultiple ack does not exist");
      }
      break;
    case ConfirmedService::auditLogQuery:
      if (const auto* query = ack.GetServiceAckAs<BACnetAuditLogQueryACK>()) {
        BACnetAuditLogQueryAckProcessor::Process(query);
      } else {
        Log().Error("auditLogQuery ack does not exist");
      }
      break;
    default:
      // Other services are not a failure here, hence the debug level.
      Log().Debug("ComplexACK service=[%u] delivered through the decode path; no typed processor",
                  static_cast<unsigned>(ack.GetServiceChoice()));
  }
}

void BACnetErrorProcessor::Process(const ServiceContext& context, const BACnetErrorPDU& pdu) {
  const BACnetErrorBase* error = pdu.GetError();
  std::optional<Reliability> result;
  // Without a readable error the result stays empty, and the request is ended with no result set.
  if (error) result = BACnetStackSentConfirmedRequests::ErrorToResult(error->GetErrorClass(), error->GetErrorCode());
  const bool datatypeRefused = error && error->GetErrorCode() == ErrorCode::invalidDataType;
  // EndRefusedRequest stands first so that the request is closed even when the host has no hook.
  if (!EndRefusedRequest(context, result, datatypeRefused) || !context.callbacks.HookError) return;

  // Checked only now, so that an error PDU without content still ends its request.
  if (!error) {
    Log().Error("unable to get the BACnetError from the PDU");
    return;
  }
  const ErrorReport report = Describe(*error);
  context.callbacks.HookError(pdu.GetInvokeId(), pdu.GetServiceChoice(), report.error,
                              context.parameters.GetPeerFields(), report.detail);
}

void BACnetRejectProcessor::Process(const ServiceContext& context, const BACnetRejectPDU& reject) {
  const bool datatypeRefused = reject.GetRejectReason() == RejectReason::invalidParameterDataType;
  // A refused datatype becomes configurationError and also marks the request. Any other reason,
  // such as unrecognizedService, becomes processError.
  const Reliability result = datatypeRefused ? Reliability::configurationError : Reliability::processError;
  if (!EndRefusedRequest(context, result, datatypeRefused) || !context.callbacks.HookReject) return;
  context.callbacks.HookReject(reject.GetInvokeId(), reject.GetRejectReason(), context.parameters.GetPeerFields());
}

void BACnetAbortProcessor::Process(const ServiceContext& context, const BACnetAbortPDU& abort) {
  if (!abort.IsServer()) return;  // a client's concerns the responding state machine

  // An abort gives no result, so none is set; the request is merely closed as not acknowledged.
  const bool ended = EndRefusedRequest(context, /*result=*/std::nullopt, /*datatypeRefused=*/false);
  // Segments of the answer may already have been collected under the same key. They are given up
  // whether or not an open request was found, and before the host is told.
  context.link.GetDatabase().GetReceivedSegmentedResponses().AbandonResponse(AnsweredRequest(context));
  if (!ended || !context.callbacks.HookAbort) return;
  context.callbacks.HookAbort(abort.GetInvokeId(), abort.IsServer(), abort.GetAbortReason(),
                              context.parameters.GetPeerFields());
}

}  // namespace QVRBACnetStack
