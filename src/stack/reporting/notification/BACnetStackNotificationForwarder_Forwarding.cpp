#include <algorithm>
#include <optional>

#include "stack/application/BACnetStackMessageGenerator.h"
#include "stack/application/events/EventDelivery.h"
#include "stack/database/BACnetDBDevice.h"
#include "stack/encoding/Allocation.h"
#include "stack/reporting/notification/BACnetStackNotificationForwarder.h"
#include "stack/reporting/notification/LoopPrevention.h"
#include "stack/services/events/BACnetEventNotificationRequest.h"

namespace QVRBACnetStack {
namespace {

constexpr uint8_t kMaxFurtherPasses = 3;

// False when memory could not copy the event values whole: the forward would go out without them.
bool GetParameters(const BACnetEventNotificationRequest& request, BACnetStackEventNotificationParameters& parameters) {
  parameters.eventObjectType = request.GetEventObjectType();
  parameters.eventObjectInstance = request.GetEventObjectInstance();
  parameters.timestamp = request.GetTimestamp();
  parameters.notificationClass = request.GetNotificationClass();
  parameters.eventType = request.GetEventType();
  parameters.notifyType = request.GetNotifyType();
  parameters.toState = request.GetToState();
  if (request.HasMessageText()) {
    parameters.hasMessageText = true;
    parameters.messageText = request.GetMessageText();
    parameters.messageTextCharacterSet = request.GetMessageTextEncoding();
  }
  if (request.HasFromState()) parameters.fromState = request.GetFromState();
  if (!request.HasEventValues()) return true;
  const BACnetNotificationParametersBase& values = *request.GetEventValues().GetNotificationParameters();
  parameters.eventValues = CloneOf(values);
  return parameters.eventValues && (!values.IsValid() || parameters.eventValues->IsValid());
}

}  // namespace

// Taking a notification

void BACnetStackNotificationForwarder::Offer(const EventNotificationOffer& offer) {
  if (!Accepts(offer)) return;
  const EventState toState = offer.notification.GetToState();
  for (const BACnetDestination& recipient : recipients_.GetEntries()) {
    if (WantsNotification(recipient, toState, offer.now, offer.utcOffset)) Queue(offer, recipient);
  }
  for (const BACnetEventNotificationSubscription& subscription : subscriptions_) {
    // The subscriber's recipient is copied into a target of its own, which takes memory too; a recipient whose copy
    // ran out of memory is left reset and invalid, and so is the target.
    std::optional<BACnetDestination> target;
    if (TryAllocate([&] {
          target.emplace(subscription.GetRecipient(), subscription.GetProcessIdentifier(),
                         subscription.GetIssueConfirmedNotifications());
        }) &&
        (target->IsValid() || !subscription.GetRecipient().IsValid())) {
      Queue(offer, *target);
      continue;
    }
    offer.site.Error("Out of memory when queueing a notification to forward");
    ++droppedCount_;
  }
}

bool BACnetStackNotificationForwarder::Accepts(const EventNotificationOffer& offer) const {
  if (outOfService_ || !AcceptsProcess(offer.notification.GetProcessIdentifier())) return false;
  if (offer.source) {
    return !localForwardingOnly_ && AcceptsPort(offer.source->GetRouterPortId()) &&
           !CameAsGlobalBroadcast(offer.source, offer.site);
  }
  // The device offers each notification of its own when it issues it, and again for every recipient that names the
  // device itself. Whoever took the first offer would forward it twice.
  return !offer.received || !AcceptsProcess(kLocalOfferProcessIdentifier);
}

bool BACnetStackNotificationForwarder::AcceptsProcess(uint32_t processIdentifier) const {
  return processIdentifierFilter_.IsNull() || processIdentifierFilter_.GetProcessIdentifier() == processIdentifier;
}

bool BACnetStackNotificationForwarder::AcceptsPort(uint8_t portId) const {
  const auto port = std::ranges::find(portFilter_, portId, &BACnetPortPermission::GetPortId);
  return port == portFilter_.end() || port->IsEnabled();
}

void BACnetStackNotificationForwarder::Queue(const EventNotificationOffer& offer, const BACnetDestination& target) {
  if (IsForbiddenBroadcastTarget(target.GetRecipient(), offer.source, offer.site)) return;
  const BACnetEventNotificationRequest& request = offer.notification;
  // A forward that memory could not make whole, its event values or its target, is dropped as one not queued.
  bool whole = false;
  const bool queued = TryAllocate([&] {
    BACnetStackEventNotificationParameters notification;
    if (!GetParameters(request, notification)) return;
    pending_.push_back({.target = target,
                        .initiatingDevice = request.GetInitiatingDeviceIdentifier(),
                        .priority = request.GetPriority(),
                        .ackRequired = request.HasAckRequired() && request.GetAckRequired(),
                        .notification = std::move(notification),
                        .ingress = offer.source ? std::optional(*offer.source) : std::nullopt});
    // A target whose copy ran out of memory is left reset and invalid.
    whole = pending_.back().target.IsValid() || !target.IsValid();
    if (!whole) pending_.pop_back();
  });
  if (queued && whole) return;
  offer.site.Error("Out of memory when queueing a notification to forward");
  ++droppedCount_;
}

// Sending it on

size_t BACnetStackNotificationForwarder::Drain(BACnetDBDevice& device, BACnetDataLinkLayer& links) {
  const ReportingScope scope;  // the fate of each forward is the drain's to tell
  // Sending to a device of this stack can offer more at once. That waits for the next pass, behind what is kept.
  size_t sent = 0;
  size_t kept = 0;
  const size_t count = pending_.size();
  for (size_t position = 0; position < count; ++position) {
    PendingForward forward = std::move(pending_[position]);
    switch (Forward(device, links, forward)) {
      case Fate::sent:
        ++sent;
        break;
      case Fate::kept:
        pending_[kept++] = std::move(forward);
        break;
      case Fate::localHop:
        if (!TryAllocate([&] { localHops_.push_back(std::move(forward)); })) ++droppedCount_;
        break;
      case Fate::dropped:
        break;
    }
  }
  pending_.erase(pending_.begin() + kept, pending_.begin() + count);
  return sent;
}

auto BACnetStackNotificationForwarder::Forward(BACnetDBDevice& device, BACnetDataLinkLayer& links,
                                               PendingForward& forward) -> Fate {
  if (TargetsADirectedBroadcast(links, forward) || TargetsTheIngressNetwork(device, links, forward))
    return Fate::dropped;
  if (GetNamedDevice(forward.target.GetRecipient()) == device.GetDeviceInstance()) {
    if (!forward.inDeviceHopMade) return Fate::localHop;
    Log().Notice(
        "Not handing a forwarded notification to this device's forwarders again: it already made its one in-device "
        "hop");
    return Fate::dropped;
  }

  const DeliveryOutcome outcome = BACnetStackMessageGenerator::DeliverEventNotificationToRecipient(
      device, links,
      {forward.target, forward.notification, forward.priority, forward.ackRequired, forward.initiatingDevice});
  switch (outcome) {
    case DeliveryOutcome::done:
      return Fate::sent;
    case DeliveryOutcome::outOfMemory:
      return Fate::kept;
    case DeliveryOutcome::tryLater:
      return PutOff(forward);
    case DeliveryOutcome::notSent:
      break;
  }
  ++droppedCount_;
  return Fate::dropped;
}

auto BACnetStackNotificationForwarder::PutOff(PendingForward& forward) -> Fate {
  if (forward.furtherPasses < kMaxFurtherPasses) {
    ++forward.furtherPasses;
    return Fate::kept;
  }
  Log().Error("Giving up on a forwarded notification that could not be sent after %u further passes",
              forward.furtherPasses);
  ++droppedCount_;
  return Fate::dropped;
}

void BACnetStackNotificationForwarder::HandLocalHopsTo(BACnetStackNotificationForwarder& other, int64_t now,
                                                       int32_t utcOffset) const {
  if (&other == this) return;
  for (const PendingForward& hop : localHops_) {
    BACnetConfirmedEventNotificationRequest request;
    if (!request.SetEventNotificationRequest(hop.target.GetProcessIdentifier(), hop.initiatingDevice, hop.priority,
                                             hop.ackRequired, hop.notification)) {
      Log().Error("Failed to build the notification handed to another Notification Forwarder of this device");
      continue;
    }
    const size_t earlier = other.pending_.size();
    other.Offer({/*received=*/true, request, hop.ingress ? &*hop.ingress : nullptr, now, utcOffset, Log()});
    for (PendingForward& added : std::span(other.pending_).subspan(earlier)) added.inDeviceHopMade = true;
  }
}

}  // namespace QVRBACnetStack
