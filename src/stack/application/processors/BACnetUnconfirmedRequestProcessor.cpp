/*
 * Routes a decoded unconfirmed request to the processor of its service, for one local device at a
 * time. Address bindings are updated from an I-Am before anything else is decided; then come the
 * check for support, the table lookup and the row's function. The devices share the request
 * object, which remembers whether a once-only service has been claimed. Most failures are only
 * logged, and just an invalid request fills the error record.
 */
#include "stack/application/processors/BACnetUnconfirmedRequestProcessor.h"

#include <algorithm>

#include "stack/application/processors/device/TimeSynchronizationProcessors.h"
#include "stack/application/processors/discovery/AnnouncementProcessors.h"
#include "stack/application/processors/discovery/BACnetWhoHasProcessor.h"
#include "stack/application/processors/discovery/BACnetWhoIsProcessor.h"
#include "stack/application/processors/discovery/BACnetYouAreProcessor.h"
#include "stack/application/processors/messages/MessageProcessors.h"
#include "stack/application/processors/notifications/BACnetCOVNotificationProcessor.h"
#include "stack/application/processors/notifications/BACnetEventNotificationProcessor.h"
#include "stack/application/processors/properties/BACnetWriteGroupProcessor.h"
#include "stack/database/BACnetDBDevice.h"

namespace QVRBACnetStack {
namespace {

using Here = InProcessOf<BACnetUnconfirmedRequestProcessor>;
using Pdu = BACnetUnconfirmedRequestPDU;

// Every higher choice is looked up as this one, which no service has.
constexpr UnconfirmedService kHighestChoice{15};

// Each local device is offered the message. What only tells the host of it is done for the first.
enum class Executed : uint8_t { byEachDevice, once };

struct Service {
  UnconfirmedService choice;
  Executed executed;
  void (*execute)(const ServiceContext& context, const Pdu& pdu, Pdu& answer);
};

// For Process(context, request), or Process(context, request, answer).
template <class Request, auto Process>
constexpr Service Row(Executed executed = Executed::byEachDevice) {
  // Without captures the lambda converts to the function pointer in Service. Process is a template
  // argument, so its signature is known at compile time and decides whether the answer is passed
  // on.
  return {Request::kService, executed, [](const ServiceContext& context, const Pdu& pdu, Pdu& answer) {
            const auto* request = pdu.GetServiceRequestAs<Request>();
            // An event notification may decode and yet be invalid, which its processor reports.
            constexpr bool kChecksItself = Request::kService == UnconfirmedService::unconfirmedEventNotification;
            // The exemption covers validity only. An event notification that is missing altogether
            // is still stopped here.
            if (!request || !(kChecksItself || request->IsValid())) {
              Here().Error("Incoming unconfirmed request does not exist");
            } else if constexpr (std::is_invocable_v<decltype(Process), const ServiceContext&, const Request&, Pdu&>) {
              Process(context, *request, answer);
            } else {
              Process(context, *request);
            }
          }};
}

// Rows run for each device unless marked otherwise, which only I-Am and I-Have are.
constexpr Service kServices[] = {
    Row<BACnetIAmRequest, BACnetIAmProcessor::Process>(Executed::once),
    Row<BACnetIHaveRequest, BACnetIHaveProcessor::Process>(Executed::once),
    Row<BACnetUnconfirmedCOVNotificationRequest, BACnetCOVNotificationProcessor::Process>(),
    Row<BACnetUnconfirmedCOVNotificationMultipleRequest, BACnetCOVNotificationProcessor::ProcessMultiple>(),
    Row<BACnetUnconfirmedEventNotificationRequest, BACnetEventNotificationProcessor::ProcessUnconfirmed>(),
    Row<BACnetUnconfirmedPrivateTransferRequest, BACnetPrivateTransferProcessor::ProcessUnconfirmed>(),
    Row<BACnetUnconfirmedTextMessageRequest, BACnetTextMessageProcessor::ProcessUnconfirmed>(),
    Row<BACnetTimeSynchronizationRequest, BACnetTimeSynchronizationProcessor::Process>(),
    Row<BACnetUTCTimeSynchronizationRequest, BACnetUTCTimeSynchronizationProcessor::Process>(),
    Row<BACnetWriteGroupRequest, BACnetWriteGroupProcessor::Process>(),
    Row<BACnetWhoHasRequest, BACnetWhoHasProcessor::Process>(),
    Row<BACnetWhoIsRequest, BACnetWhoIsProcessor::Process>(),
    Row<BACnetWhoAmIRequest, BACnetWhoAmIProcessor::Process>(),
    Row<BACnetYouAreRequest, BACnetYouAreProcessor::Process>(),
};

}  // namespace

void BACnetUnconfirmedRequestProcessor::Process(const ServiceContext& context, Pdu& request, Pdu& answer) {
  if (!request.IsValid()) {
    Abort(context.error, AbortReason::other, "Incoming unconfirmed request is not valid");
    return;
  }
  const auto* iAm = request.GetServiceRequestAs<BACnetIAmRequest>();
  // Done ahead of the support check and of the claim, so a device learns the address even if it
  // does not execute I-Am or another device has already claimed the message.
  if (iAm) BACnetIAmProcessor::UpdateAddressBindings(context, *iAm);

  // Unlike for confirmed requests, the capped value is used from here on. A choice of 40 is looked
  // up, searched for and logged as 15.
  const UnconfirmedService choice = std::min(request.GetServiceChoice(), kHighestChoice);
  if (!context.device.IsUnconfirmedServiceSupported(choice)) {
    // For an I-Am this is no error, because its bindings have already been used.
    if (iAm) {
      Log().Notice("I-Am used for address binding only; the I-Am service is not executed by this device");
    } else {
      Log().Error("Unconfirmed Service=[%u] is not supported by this device", static_cast<unsigned>(choice));
    }
    return;
  }
  const auto service = std::ranges::find(kServices, choice, &Service::choice);
  // The claim is made last, and only for once-only rows. A device that does not support the
  // service has returned by now and leaves the claim to the next one.
  if (service == std::end(kServices)) {
    Log().Error("Unknown Unconfirmed Service=[%u]", static_cast<unsigned>(choice));
  } else if (service->executed == Executed::byEachDevice || request.ClaimProcessing()) {
    service->execute(context, request, answer);
  }
}

}  // namespace QVRBACnetStack
