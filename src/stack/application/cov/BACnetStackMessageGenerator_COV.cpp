/*
 * Builds COV notifications and the errors that answer SubscribeCOVPropertyMultiple, and hands them
 * to a data link. For a plain notification ChooseDataLink finds the link, MakeEnvelope makes
 * packet and PDU, the request is filled from one subscription, TakeRequest moves it into the PDU
 * and Send passes the packet on. COV-multiple takes the same steps, but SendQueue repeats them,
 * and each round moves as many queued changes into the request as the octet budget allows. The
 * request type, chosen from the subscriber's confirmed flag, settles which PDU and which
 * TakeRequest overload are used.
 */
#include "stack/apdu/BACnetConfirmedRequestPDU.h"
#include "stack/apdu/BACnetErrorPDU.h"
#include "stack/apdu/BACnetUnconfirmedRequestPDU.h"
#include "stack/application/BACnetStackMessageGenerator.h"
#include "stack/application/cov/BACnetSubscribeCOVProcessorHelpers.h"
#include "stack/database/BACnetDBDevice.h"
#include "stack/datalink/BACnetDataLinkLayer.h"
#include "stack/encoding/codec/Schema.h"
#include "stack/host/BACnetStackCallbacks.h"
#include "stack/reporting/cov/BACnetStackCOVNotificationQueue.h"
#include "stack/services/cov/BACnetCOVNotificationMultipleRequest.h"
#include "stack/services/cov/BACnetCOVNotificationRequest.h"
#include "stack/services/errors/BACnetSubscribeCOVPropertyMultipleError.h"

namespace QVRBACnetStack {

namespace {

// The link limits serve twice: for the length code announced in a confirmed request and as the
// upper bound of the COV-multiple budget.
constexpr uint16_t kMaxApduLength = 1476;
constexpr uint16_t kMaxMstpApduLength = 480;
// PDU type and service choice, one octet each.
constexpr size_t kUnconfirmedHeaderLength = 2;

uint16_t GetLinkMaxApduLength(const BACnetNetworkParameters& subscriber) {
  return subscriber.GetDataLinkType() == DataLinkType::mstp ? kMaxMstpApduLength : kMaxApduLength;
}

// The link of the Network Port by which the subscription came. Without one, `linkVariant`, the operation that is to
// send by it, says so.
BACnetDataLink* ChooseDataLink(const BACnetDataLinkLayer& dataLinkLayer, const BACnetNetworkParameters& subscriber,
                               const char* linkVariant, const LogSite& site = {}) {
  const DataLinkType type = subscriber.GetDataLinkType();
  // Tested before the type is used to look up links. Error logs and yields a result that converts
  // to the failure value of the function at hand: null here, false or an empty optional elsewhere.
  if (type > DataLinkType::ipv6) return site.Error("Invalid networkType=[%u]", static_cast<unsigned>(type));
  for (const auto& link : dataLinkLayer.GetDataLinks(type)) {
    // With links on ports 1 and 2, a subscription that came by port 2 gets the second one. A
    // subscriber without a recorded port gets the first link of its type.
    if (!subscriber.HasNetworkPortInstance() || link->GetNetworkPortInstance() == subscriber.GetNetworkPortInstance()) {
      return link.get();
    }
  }
  return LogSite::As(linkVariant).Error("DataLink does not exist");
}

// A notification's packet and PDU, made before its request is, so that running out of memory for them leaves queued
// changes where they are.
template <class Request>
struct Envelope {
  using Pdu = std::conditional_t<std::is_base_of_v<BACnetConfirmedServiceRequest, Request>, BACnetConfirmedRequestPDU,
                                 BACnetUnconfirmedRequestPDU>;
  // Both parts are owned here until Send moves the PDU into the packet, so an early return on any
  // path releases them.
  std::unique_ptr<BACnetPacket> packet;
  std::unique_ptr<Pdu> pdu;
};

// Gives either a complete envelope or an empty optional, so callers need not test the two parts.
// The text noPacket comes from the caller because the two kinds of notification word it
// differently.
template <class Request>
std::optional<Envelope<Request>> MakeEnvelope(const BACnetNetworkParameters& subscriber, const char* noPacket,
                                              const LogSite& site) {
  Envelope<Request> envelope{BACnetPacket::CreateForDataLinkType(subscriber.GetDataLinkType()), nullptr};
  if (!envelope.packet) return site.Error("%s", noPacket);
  envelope.pdu = TryMake<typename Envelope<Request>::Pdu>();
  if (envelope.pdu) return envelope;
  // The branch only picks the log text; by now the PDU could not be made in either case.
  if constexpr (std::is_same_v<typename Envelope<Request>::Pdu, BACnetConfirmedRequestPDU>) {
    return site.Error("Can not create BACnetConfirmedRequestPDU. Out of memory?");
  } else {
    return site.Error("Could not create BACnetUnconfirmedRequestPDU. Out of memory?");
  }
}

// The PDU takes the request. `kind` is for the log.
bool TakeRequest(BACnetConfirmedRequestPDU& pdu, std::unique_ptr<BACnetConfirmedServiceRequest> request,
                 BACnetDBDevice& device, const BACnetNetworkParameters& subscriber, const char* kind,
                 const LogSite& site) {
  // Tells the subscriber how long an answer this side can take over the link, which is why the
  // limit of the link is used and not the length the subscriber accepts.
  const uint8_t maxApduCode = BACnetConfirmedRequestPDU::MaxApduLengthValueToEnum(GetLinkMaxApduLength(subscriber));
  // The request is moved away here, so callers may not touch it afterwards, nor any reference they
  // still hold to it.
  if (pdu.SetConfirmedRequestAndTakeControl(maxApduCode, device.GetInvokeId(), std::move(request))) return true;
  return site.Error("the confirmed %s notification is invalid and was not sent", kind);
}

// Device and address stay unnamed, because an unconfirmed request carries neither an invoke ID nor
// a length code. The parameters are kept so that the templates can call either overload in the
// same way.
bool TakeRequest(BACnetUnconfirmedRequestPDU& pdu, std::unique_ptr<BACnetUnconfirmedServiceRequest> request,
                 BACnetDBDevice&, const BACnetNetworkParameters&, const char* kind, const LogSite& site) {
  if (pdu.SetServiceRequestAndTakeControl(std::move(request))) return true;
  return site.Error("the unconfirmed %s notification is invalid and was not sent", kind);
}

// The link completes the parameters as it sends, so it gets a copy.
template <class Request>
bool Send(Envelope<Request> envelope, BACnetDBDevice& device, BACnetDataLink& link, BACnetNetworkParameters subscriber,
          const char* failure, const LogSite& site) {
  // The order counts: the packet must hold the PDU before the link processes it. The envelope came
  // by value, so packet and PDU end with this call whether or not sending worked.
  if (envelope.packet->InsertAPDUAndTakeOwnership(std::move(envelope.pdu)) &&
      link.ProcessOutgoingPacket(&device, subscriber, *envelope.packet)) {
    return true;
  }
  return site.Error("%s", failure);
}

// Sends the state of one subscription. The property values come from the subscription and its
// object, so a caller has to store the new value in the subscription first.
template <class Request>
bool SendNotification(const ObjectContext& object, BACnetDataLink& link, const BACnetStackCOVSubscription& subscription,
                      const LogSite& site = {}) {
  const CovTerms& terms = subscription.GetTerms();
  const CovSubscriber& subscriber = terms.subscriber;
  auto envelope =
      MakeEnvelope<Request>(subscriber.address, "Unable to create an outgoing packet. Out of memory?", site);
  if (!envelope) return false;
  // Worked out at the moment of sending, so that the subscriber learns the lifetime still left and
  // not the one it asked for.
  const uint32_t timeRemaining = GetTimeRemaining(terms.expiryTime, static_cast<int64_t>(object.callbacks.Now()));
  auto request = TryMake<Request>(subscriber.processIdentifier, object.GetDeviceInstance(),
                                  object.object.GetObjectType(), object.GetInstance(), timeRemaining);
  if (!request) return site.Error("Can not create %s, Out of memory", Request::kSchema.name);
  if (!BACnetSubscribeCOVProcessorHelper::PrepareCOVNotificationPropertyValues(object, subscription, *request)) {
    return site.Error("failed to add property values to the %s COV notification",
                      subscriber.confirmed ? "confirmed" : "unconfirmed");
  }
  // The && keeps Send from running with a PDU that has refused its request, and the envelope is
  // moved only after TakeRequest has used its PDU.
  return TakeRequest(*envelope->pdu, std::move(request), object.device, subscriber.address, "COV", site) &&
         Send(std::move(*envelope), object.device, link, subscriber.address,
              "Failed to process the outgoing COV notification", site);
}

// COV-multiple

// The octets that a notification to this subscriber may have after its header. Notifications are never segmented.
size_t GetBudget(const CovSubscriber& subscriber) {
  size_t maxApduLength = GetLinkMaxApduLength(subscriber.address);
  // Without a code from the subscriber, the limit of the link alone counts.
  if (const uint8_t code = subscriber.address.GetMaxApduLengthAccepted(); code != BACnetNetworkParameters::kNoCode) {
    const size_t accepted = BACnetConfirmedRequestPDU::MaxApduLengthEnumToValue(code);
    // A 0 is ignored, because the subtraction below is unsigned and would wrap round to a huge
    // budget.
    if (accepted != 0) maxApduLength = std::min(maxApduLength, accepted);
  }
  // An unconfirmed subscriber on MS/TP that states no length gets 480 - 2 = 478 octets. One on
  // another link that accepts 1024 gets 1024 - 2 = 1022.
  return maxApduLength -
         (subscriber.confirmed ? BACnetConfirmedRequestPDU::kUnsegmentedHeaderLength : kUnconfirmedHeaderLength);
}

// A time of 0 stands for none, and the empty optional is how that is passed on to the request or
// value being made.
std::optional<int64_t> TimeIfAny(int64_t time) { return time != 0 ? std::optional(time) : std::nullopt; }

// One notification while queued changes are moved into it.
struct Batch {
  // Refers to the request owned by SendQueue, so a batch is of no use once TakeRequest has moved
  // that request away.
  BACnetCOVNotificationMultipleRequest& request;
  size_t budget;
  int32_t utcOffset;
  // The latest time among the changes conveyed so far. It stays 0 while none of them has a time.
  int64_t latestChange = 0;
};

// A null result means that the change stays queued, so a shortage of memory does not lose it.
std::unique_ptr<BACnetCovValue> MakeCovValue(const BACnetStackCOVQueuedNotification& change, int32_t utcOffset,
                                             const LogSite& site) {
  if (!change.value) return site.Error("queued COV notification has no property value - leaving it queued");
  // The queue keeps its own value, because the entry may still fail to get into the notification
  // and the change would then have to wait.
  auto clone = CloneValue(*change.value);
  if (!clone)
    return site.Error("Can not clone BACnetAbstractSyntaxType for cov value, Out of memory - leaving it queued");
  auto value = TryMake<BACnetCovValue>(change.monitored.property, std::move(clone), change.monitored.arrayIndex,
                                       TimeIfAny(change.timeOfChange), utcOffset);
  if (!value) return site.Error("Can not create BACnetCovValue, Out of memory - leaving it queued");
  return value;
}

// What one object's changes gave its entry.
struct Filled {
  size_t taken = 0;   // changes done with, from the front: conveyed, or dropped
  bool full = false;  // the next one does not fit any more
};

// Copies one object's changes into its entry. They leave the queue only once the entry is in the notification.
Filled FillEntry(Batch& batch, const BACnetStackCOVNotificationQueue::Changes& changes, BACnetCovNotification& entry,
                 const LogSite& site) {
  Filled filled;
  for (const BACnetStackCOVQueuedNotification& change : changes) {
    auto value = MakeCovValue(change, batch.utcOffset, site);
    // Ends this object's turn with full still false. The changes before this one count as taken,
    // this one and those behind it keep their order in the queue, and the next object gets its
    // turn.
    if (!value) return filled;

    // The request counts with the entries it already holds, and the open entry is added on top.
    // With a budget of 478, 20 + 400 + 30 = 450 fits; once the entry has grown to 430, the next
    // value of 30 makes 480 and does not.
    const size_t needed =
        batch.request.GetMinimumMemoryCount() + entry.GetMinimumMemoryCount() + value->GetMinimumMemoryCount();
    if (needed > batch.budget) {
      // If the notification already holds something, the value gets another chance in the next
      // one. If it is alone and still too long, no later notification would have more room, and
      // keeping it would hold back the changes behind it.
      if (entry.GetCovValueCount() != 0 || batch.request.GetCovNotificationCount() != 0) {
        filled.full = true;
        return filled;
      }
      site.Error(
          "COV-multiple value of propertyIdentifier=[%u] needs %zu octets, more than the %zu a notification to this "
          "subscriber can carry - dropping it",
          static_cast<unsigned>(change.monitored.property), needed, batch.budget);
    } else if (entry.InsertCovValueAndTakeControl(std::move(value))) {
      // Only a change that got into the entry counts here, so a dropped one has no influence on
      // the timestamp.
      batch.latestChange = std::max(batch.latestChange, change.timeOfChange);
    } else {
      site.Error("BACnetCovValue refused as invalid - dropping this queued notification");
    }
    // Dropped changes are counted as well, because the caller erases this many from the front;
    // leaving one out would keep a conveyed change queued and send it twice.
    ++filled.taken;
  }
  return filled;
}

}  // namespace

// True when changes stay queued because the budget is spent.
static bool FillCOVNotificationMultipleRequest(Batch& batch, BACnetStackCOVNotificationQueue& queue) {
  const LogSite site = LogSite::As("FillCOVNotificationMultipleRequest");
  for (auto& [object, changes] : queue.GetChangesByObject()) {
    // Taking an object's changes empties its list but leaves the list in the map, so empty ones
    // can turn up here.
    if (changes.empty()) continue;
    auto entry = TryMake<BACnetCovNotification>(object.GetObjectType(), object.GetInstance());
    if (!entry) {
      site.Error("Can not create BACnetCovNotification for objectType=[%u], objectInstance=[%u], Out of memory",
                 static_cast<unsigned>(object.GetObjectType()), object.GetInstance());
      continue;
    }
    // Kept so that the timestamp can be put back if the entry, with the changes it conveys, does
    // not get into the request.
    const int64_t latestBefore = batch.latestChange;
    const Filled filled = FillEntry(batch, changes, *entry, site);
    // An entry without values is not inserted. Control then goes on to the erase, since changes
    // that were dropped must leave the queue even when nothing was conveyed.
    if (entry->GetCovValueCount() != 0 && !batch.request.InsertCovNotificationAndTakeControl(std::move(entry))) {
      site.Error(
          "Can not add the BACnetCovNotification for objectType=[%u], objectInstance=[%u], Out of memory - "
          "leaving its values queued",
          static_cast<unsigned>(object.GetObjectType()), object.GetInstance());
      batch.latestChange = latestBefore;
      continue;
    }
    // Comes after the insertion, so that a refused entry leaves the queue as it was. With 3 of 5
    // changes taken, the last two remain and are first in line next time.
    changes.erase(changes.begin(), std::next(changes.begin(), static_cast<std::ptrdiff_t>(filled.taken)));
    if (filled.full) return true;
  }
  // Also the result when changes were left behind for want of memory, so that SendQueue stops and
  // does not try them again at once.
  return false;
}

// The request was made with the queue's latest time, so that the budget counted a timestamp. It is to carry the latest
// of its own changes.
static void SetCOVNotificationMultipleTimestampToConveyedChange(const Batch& batch) {
  BACnetCOVNotificationMultipleRequest& request = batch.request;
  // If the queue's latest time is 500 but belongs to a change left for the next notification, and
  // the latest conveyed one is 300, the notification carries 300.
  if (batch.latestChange != 0) {
    if (request.SetTimestamp(batch.latestChange, batch.utcOffset)) return;
    // None of the conveyed changes has a time, yet the request was made with one taken from the
    // rest of the queue. It is set again from its own fields, this time without a timestamp.
    Log().Error("Failed to set the timestamp of the COV-multiple notification");
  } else if (request.HasTimestamp() && !request.SetCOVNotificationMultipleRequest(
                                           request.GetSubscriberProcessIdentifier(),
                                           request.GetInitiatingDeviceIdentifier(), request.GetTimeRemaining())) {
    Log().Error("Failed to clear the timestamp of the COV-multiple notification");
  }
}

namespace {

// Empties the queue into as many notifications as it needs. The result is true only if the last
// round had nothing left over for lack of room and each notification was passed on.
template <class Request>
bool SendQueue(BACnetDBDevice& device, BACnetDataLink& link, const CovSubscriber& subscriber, uint32_t timeRemaining,
               BACnetStackCOVNotificationQueue& queue, const LogSite& site = {}) {
  const int32_t utcOffset = device.GetUtcOffset(link.GetCallbacks());
  // Another round follows only when the budget was spent. Each such round has put at least one
  // value into its notification, so the queue gets shorter and the loop ends.
  for (bool more = true; more;) {
    auto envelope =
        MakeEnvelope<Request>(subscriber.address, "unable to create an outgoing packet. Out of memory?", site);
    if (!envelope) return false;
    auto request = TryMake<Request>(subscriber.processIdentifier, device.GetDeviceInstance(), timeRemaining,
                                    TimeIfAny(queue.GetLatestChangeTime()), utcOffset);
    if (!request) return site.Error("Can not create %s, Out of memory", Request::kSchema.name);
    // The budget belongs to one notification, so each round starts with a new batch and the full
    // number of octets.
    Batch batch{*request, GetBudget(subscriber), utcOffset};
    more = FillCOVNotificationMultipleRequest(batch, queue);
    SetCOVNotificationMultipleTimestampToConveyedChange(batch);
    // Nothing got in: the queue was empty, its changes were dropped, or memory was short. An empty
    // notification is not sent, and the envelope is released.
    if (request->GetCovNotificationCount() == 0) return false;
    // A failure ends the loop here, and changes that no round has taken yet wait in the queue.
    if (!TakeRequest(*envelope->pdu, std::move(request), device, subscriber.address, "COV-multiple", site) ||
        !Send(std::move(*envelope), device, link, subscriber.address, "Failed to process the outgoing packet", site)) {
      return false;
    }
  }
  return true;
}

// Answers by the link and to the address in the request's context, and the invoke ID lets the
// requester match the error to what it asked. There is no result: a failure is logged at most.
void SendError(const ServiceContext& request, const BACnetSubscribeCOVPropertyMultipleError& error,
               const LogSite& site = {}) {
  const auto packet = BACnetPacket::CreateForDataLinkType(request.parameters.GetDataLinkType());
  auto pdu = TryMake<BACnetErrorPDU>(error, request.invokeId);
  if (!packet) {
    site.Error("Unable to create an outgoing packet");
  } else if (!pdu) {
    site.Error("Not enough memory to create error");
  } else if (packet->InsertAPDUAndTakeOwnership(std::move(pdu))) {
    request.link.TransmitOutgoingPacket(request.device, request.parameters, *packet, /*direct=*/false);
  }
}

}  // namespace

void BACnetStackMessageGenerator::SendSubscribeCOVPropertyMultipleError(const ServiceContext& request,
                                                                        ErrorClass errorClass, ErrorCode code) {
  // For a failure that is not put down to one subscription; only error class and code are sent.
  SendError(request, {errorClass, code});
}

void BACnetStackMessageGenerator::SendSubscribeCOVPropertyMultipleErrorFirstFailedSubscription(
    const ServiceContext& request, const MonitoredProperty& failed, ErrorClass errorClass, ErrorCode code) {
  // Names the object, property and array index that failed, so that the requester can tell which
  // of the subscriptions in its request was refused.
  const BACnetFirstFailedSubscription subscription(
      failed.object, BACnetPropertyReference(failed.property, failed.arrayIndex), BACnetError(errorClass, code));
  SendError(request, BACnetSubscribeCOVPropertyMultipleError(subscription));
}

bool BACnetStackMessageGenerator::SendCOVNotification(const BACnetStackCallbacks& callbacks, BACnetDBDevice& device,
                                                      BACnetDataLinkLayer& dataLinkLayer,
                                                      const BACnetStackCOVSubscription& subscription) {
  // The time remaining in the notification is worked out from the clock, so its absence is
  // reported before a link is looked for.
  if (!callbacks.CallbackGetSystemTime) return Log().Error("Callback to get the system time does not exist");
  BACnetDataLink* link =
      ChooseDataLink(dataLinkLayer, subscription.GetTerms().subscriber.address,
                     "QVRBACnetStack::BACnetStackMessageGenerator::SendCOVNotificationUsingDataLink");
  // A null link has already been logged by ChooseDataLink, so false is enough.
  return link && SendCOVNotificationUsingDataLink(device, *link, subscription);
}

bool BACnetStackMessageGenerator::SendCOVNotificationUsingDataLink(BACnetDBDevice& device, BACnetDataLink& link,
                                                                   const BACnetStackCOVSubscription& subscription) {
  const CovTerms& terms = subscription.GetTerms();
  // The callbacks are taken from the link here and not from a caller, which is why the clock is
  // tested again below.
  const ObjectContext object{device, link.GetCallbacks(), terms.monitored.object};
  if (!object.callbacks.CallbackGetSystemTime) return Log().Error("Callback to get the system time does not exist");
  if (terms.subscriber.confirmed)
    return SendNotification<BACnetConfirmedCOVNotificationRequest>(object, link, subscription);
  return SendNotification<BACnetUnconfirmedCOVNotificationRequest>(object, link, subscription);
}

bool BACnetStackMessageGenerator::SendCOVNotificationMultiple(BACnetDBDevice& device,
                                                              BACnetDataLinkLayer& dataLinkLayer,
                                                              const CovSubscriber& subscriber, uint32_t timeRemaining,
                                                              BACnetStackCOVNotificationQueue& queue) {
  // The link is chosen once for the whole queue, so all notifications that SendQueue makes from it
  // go the same way.
  if (BACnetDataLink* link =
          ChooseDataLink(dataLinkLayer, subscriber.address,
                         "QVRBACnetStack::BACnetStackMessageGenerator::SendCOVNotificationMultipleUsingDataLink")) {
    return SendCOVNotificationMultipleUsingDataLink(device, *link, subscriber, timeRemaining, queue);
  }
  return false;  // the changes wait for a link of the subscriber's type
}

bool BACnetStackMessageGenerator::SendCOVNotificationMultipleUsingDataLink(BACnetDBDevice& device, BACnetDataLink& link,
                                                                           const CovSubscriber& subscriber,
                                                                           uint32_t timeRemaining,
                                                                           BACnetStackCOVNotificationQueue& queue) {
  // The two request types differ in their base class, from which Envelope derives the PDU;
  // GetBudget reads the same flag for the length of the header.
  if (subscriber.confirmed) {
    return SendQueue<BACnetConfirmedCOVNotificationMultipleRequest>(device, link, subscriber, timeRemaining, queue);
  }
  return SendQueue<BACnetUnconfirmedCOVNotificationMultipleRequest>(device, link, subscriber, timeRemaining, queue);
}

}  // namespace QVRBACnetStack
