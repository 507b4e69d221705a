/*
 * Routes a decoded confirmed request to the processor of its service and settles how it is
 * answered. Process turns away requests that failed to decode, then services the device does not
 * support, then those without a row in the table. The row's function recovers the typed request
 * and runs it through one of the answer templates, which differ in when the acknowledgment is made
 * and by whom. Failures travel in the context's error record, apart from the returned PDU, so a
 * caller has to look at that record before it sends anything.
 */
#include "stack/application/processors/BACnetConfirmedRequestProcessor.h"

#include <algorithm>

#include "stack/apdu/Pdus.h"
#include "stack/application/processors/cov/BACnetSubscribeCOVProcessor.h"
#include "stack/application/processors/cov/BACnetSubscribeCOVPropertyMultipleProcessor.h"
#include "stack/application/processors/device/BACnetDeviceCommunicationControlProcessor.h"
#include "stack/application/processors/device/BACnetLifeSafetyOperationProcessor.h"
#include "stack/application/processors/device/BACnetReinitializeDeviceProcessor.h"
#include "stack/application/processors/events/BACnetAcknowledgeAlarmProcessor.h"
#include "stack/application/processors/events/BACnetGetEventInformationProcessor.h"
#include "stack/application/processors/files/BACnetAtomicReadFileProcessor.h"
#include "stack/application/processors/files/BACnetAtomicWriteFileProcessor.h"
#include "stack/application/processors/messages/MessageProcessors.h"
#include "stack/application/processors/notifications/BACnetCOVNotificationProcessor.h"
#include "stack/application/processors/notifications/BACnetEventNotificationProcessor.h"
#include "stack/application/processors/objects/BACnetCreateObjectProcessor.h"
#include "stack/application/processors/objects/BACnetDeleteObjectProcessor.h"
#include "stack/application/processors/properties/BACnetReadPropertyMultipleProcessor.h"
#include "stack/application/processors/properties/BACnetReadPropertyProcessor.h"
#include "stack/application/processors/properties/BACnetReadRangeProcessor.h"
#include "stack/application/processors/properties/BACnetWritePropertyMultipleProcessor.h"
#include "stack/application/processors/properties/BACnetWritePropertyProcessor.h"
#include "stack/application/processors/properties/ListElementProcessors.h"
#include "stack/database/BACnetDBDevice.h"
#include "stack/encoding/Allocation.h"

namespace QVRBACnetStack {
namespace {

using Here = InProcessOf<BACnetConfirmedRequestProcessor>;
using Answer = std::unique_ptr<BACnetPDU>;

// Every higher choice is looked up as this one, which no service has.
constexpr ConfirmedService kHighestChoice{63};

}  // namespace

// Records the abort in the context. The returned Failed converts to an Answer, so the templates
// below can return it directly.
static Failed AbortWithoutAnswer(const ServiceContext& context) {
  return Abort({context.error, Here()}, AbortReason::outOfResources, "outgoing out of memory");
}

namespace {

// The ways to answer. A service that changes something makes its answer before it runs, so that nothing is done that
// could not be acknowledged; one that only hands the host what it was told is acknowledged once the host has it.

// Process(context, request)
template <class Request, auto Process>
Answer SimpleAck(const ServiceContext& context, const Request& request) {
  auto ack = TryMake<BACnetSimpleACKPDU>(Request::kService, context.invokeId);
  if (!ack) return AbortWithoutAnswer(context);
  // The outcome is not checked here. When Process records a failure the acknowledgment is still
  // returned, and the filled error record is what keeps it from being sent.
  Process(context, request);
  return ack;
}

// Process(context, request), and a Simple-ACK only when it recorded no failure.
template <class Request, auto Process>
Answer SimpleAckAfter(const ServiceContext& context, const Request& request) {
  Process(context, request);
  // A recorded failure must not be followed by an acknowledgment, so none is even allocated.
  if (context.error.IsSet()) return nullptr;
  auto ack = TryMake<BACnetSimpleACKPDU>(Request::kService, context.invokeId);
  if (!ack) return AbortWithoutAnswer(context);
  return ack;
}

// Process(context, request, ack) fills the Complex-ACK.
template <class Request, auto Process>
Answer ComplexAck(const ServiceContext& context, const Request& request) {
  auto ack = TryMake<BACnetComplexACKPDU>();
  if (!ack) return AbortWithoutAnswer(context);
  // Only the invoke ID is set here, to pair the answer with its request. The rest of the content
  // is up to Process.
  ack->SetInvokeId(context.invokeId);
  Process(context, request, *ack);
  return ack;
}

// Process(context, request) returns the answer.
template <class Request, auto Process>
Answer BuildsAnswer(const ServiceContext& context, const Request& request) {
  Answer answer = Process(context, request);
  // A null answer without a recorded failure is taken for a lack of memory. A processor used with
  // this template must therefore record every other failure itself.
  if (!answer && !context.error.IsSet()) return AbortWithoutAnswer(context);
  return answer;
}

// Process(context, request) sends the answer, unless it records a failure.
template <class Request, auto Process>
Answer AnswersItself(const ServiceContext& context, const Request& request) {
  Process(context, request);
  // Null stands for both outcomes, and the error record tells them apart: empty when the processor
  // has answered, filled when it failed.
  return nullptr;
}

// One row of the table. A plain function pointer gives all services the same signature, whatever
// their request type.
struct Service {
  ConfirmedService choice;
  Answer (*execute)(const ServiceContext& context, const BACnetConfirmedRequestPDU& pdu);
};

// Declared without a body, as it is used only inside decltype. It deduces the request type from
// the signature of an answer function, so that a row names the type just once. For SimpleAck with
// BACnetWritePropertyRequest it yields BACnetWritePropertyRequest.
template <class Request>
Request RequestOf(Answer (*)(const ServiceContext&, const Request&));

template <auto Execute>
constexpr Service Row() {
  using Request = decltype(RequestOf(Execute));
  // The lambda captures nothing, since Execute is a template argument, and so it converts to the
  // function pointer in Service. The choice comes from the request type and cannot disagree with
  // the cast below.
  return {Request::kService, [](const ServiceContext& context, const BACnetConfirmedRequestPDU& pdu) -> Answer {
            const auto* request = pdu.GetServiceRequestAs<Request>();
            // The PDU was valid as a whole when Process let it through; this checks the typed
            // request inside it before a processor gets a reference.
            if (request && request->IsValid()) return Execute(context, *request);
            return Abort({context.error, Here()}, AbortReason::other, "Incoming confirmed request does not exist");
          }};
}

// The wrapper in each row decides when the acknowledgment is made, so moving a service to another
// wrapper changes what happens on failure. The order of rows is free, as they are searched by
// choice, but a second row for the same choice would never be reached.
constexpr Service kServices[] = {
    Row<SimpleAckAfter<BACnetConfirmedCOVNotificationRequest, BACnetCOVNotificationProcessor::Process>>(),
    Row<SimpleAckAfter<BACnetConfirmedCOVNotificationMultipleRequest,
                       BACnetCOVNotificationProcessor::ProcessMultiple>>(),
    Row<SimpleAckAfter<BACnetConfirmedEventNotificationRequest, BACnetEventNotificationProcessor::ProcessConfirmed>>(),
    Row<AnswersItself<BACnetAcknowledgeAlarmRequest, BACnetAcknowledgeAlarmProcessor::Process>>(),
    Row<AnswersItself<BACnetSubscribeCOVRequest, BACnetSubscribeCOVProcessor::Process>>(),
    Row<AnswersItself<BACnetSubscribeCOVPropertyRequest, BACnetSubscribeCOVPropertyProcessor::Process>>(),
    Row<AnswersItself<BACnetSubscribeCOVPropertyMultipleRequest,
                      BACnetSubscribeCOVPropertyMultipleProcessor::Process>>(),
    Row<ComplexAck<BACnetAtomicReadFileRequest, BACnetAtomicReadFileProcessor::Process>>(),
    Row<ComplexAck<BACnetAtomicWriteFileRequest, BACnetAtomicWriteFileProcessor::Process>>(),
    Row<SimpleAck<BACnetAddListElementRequest, BACnetAddListElementProcessor::Process>>(),
    Row<SimpleAck<BACnetRemoveListElementRequest, BACnetRemoveListElementProcessor::Process>>(),
    Row<ComplexAck<BACnetCreateObjectRequest, BACnetCreateObjectProcessor::Process>>(),
    Row<SimpleAck<BACnetDeleteObjectRequest, BACnetDeleteObjectProcessor::Process>>(),
    Row<ComplexAck<BACnetReadPropertyRequest, BACnetReadPropertyProcessor::Process>>(),
    Row<ComplexAck<BACnetReadPropertyMultipleRequest, BACnetReadPropertyMultipleProcessor::Process>>(),
    Row<SimpleAck<BACnetWritePropertyRequest, BACnetWritePropertyProcessor::Process>>(),
    Row<BuildsAnswer<BACnetWritePropertyMultipleRequest, BACnetWritePropertyMultipleProcessor::Process>>(),
    Row<SimpleAck<BACnetDeviceCommunicationControlRequest, BACnetDeviceCommunicationControlProcessor::Process>>(),
    Row<BuildsAnswer<BACnetConfirmedPrivateTransferRequest, BACnetPrivateTransferProcessor::ProcessConfirmed>>(),
    Row<SimpleAckAfter<BACnetConfirmedTextMessageRequest, BACnetTextMessageProcessor::ProcessConfirmed>>(),
    Row<AnswersItself<BACnetReinitializeDeviceRequest, BACnetReinitializeDeviceProcessor::Process>>(),
    Row<ComplexAck<BACnetReadRangeRequest, BACnetReadRangeProcessor::Process>>(),
    Row<SimpleAck<BACnetLifeSafetyOperationRequest, BACnetLifeSafetyOperationProcessor::Process>>(),
    Row<ComplexAck<BACnetGetEventInformationRequest, BACnetGetEventInformationProcessor::Process>>(),
};

}  // namespace

// Passes on the failure noted while decoding. A pending reject goes before a pending error, and a
// request with neither is aborted with the reason other.
static Failed RepeatDecodeFailure(const BACnetConfirmedRequestPDU& request, BACnetStackErrorContainer& error) {
  Here().Error("Incoming confirmed request is not valid");
  if (request.HasPendingReject()) return Reject(error, request.GetPendingRejectReason());
  if (request.HasPendingError()) return Error(error, request.GetPendingErrorClass(), request.GetPendingErrorCode());
  return Abort(error, AbortReason::other);
}

Answer BACnetConfirmedRequestProcessor::Process(const ServiceContext& context,
                                                const BACnetConfirmedRequestPDU& request) {
  if (!request.IsValid()) return RepeatDecodeFailure(request, context.error);

  const ConfirmedService choice = request.GetServiceChoice();
  // The cap applies only to this question. A choice of 200 is asked about as 63, while the log
  // message still shows 200.
  if (!context.device.IsConfirmedServiceSupported(std::min(choice, kHighestChoice))) {
    return Reject(context.error, RejectReason::unrecognizedService,
                  "Confirmed Service=[%u] is not supported by this device", static_cast<unsigned>(choice));
  }
  // Searches for the choice as received, not the capped one.
  const auto service = std::ranges::find(kServices, choice, &Service::choice);
  // Reached when the device reports a service as supported but the table has no row for it. The
  // requester gets the same reject reason as for an unsupported service.
  if (service == std::end(kServices)) return Reject(context.error, RejectReason::unrecognizedService);
  return service->execute(context, request);
}

}  // namespace QVRBACnetStack
