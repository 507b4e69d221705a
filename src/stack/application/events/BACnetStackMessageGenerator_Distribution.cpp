// From a transition to the recipients of its Notification Class (clause 13.2.5).

#include <algorithm>

#include "stack/application/BACnetStackMessageGenerator.h"
#include "stack/application/events/EventDelivery.h"
#include "stack/application/events/RecipientAddresses.h"
#include "stack/database/BACnetDBDevice.h"
#include "stack/host/BACnetStackCallbacks.h"
#include "stack/reporting/notification/BACnetStackNotificationClass.h"
#include "stack/services/events/BACnetEventNotificationRequest.h"
#include "stack/services/events/BACnetStackEventNotificationParameters.h"

namespace QVRBACnetStack {
namespace {

using Generator = BACnetStackMessageGenerator;
using Notification = BACnetStackEventNotificationParameters;

// One notification's walk along a Recipient_List. It is sent by the data-link layer, or by the link that a request came
// by: one of the two is null.
class Distribution {
 public:
  // Priority and acknowledgment are settled here from toState, so every recipient on the walk gets
  // the same ones. An ackNotification never asks to be acknowledged itself, whatever the class
  // demands, and noAck overrides the class for other types. Most arguments are kept as references
  // and must outlive the object; both callers run a temporary within a single statement.
  Distribution(const BACnetStackCallbacks& callbacks, BACnetDBDevice& device, BACnetDataLinkLayer* links,
               BACnetDataLink* ingress, const BACnetStackNotificationClass& notificationClass,
               const Notification& notification, bool noAck, const LogSite& site = {})
      : callbacks_(callbacks),
        device_(device),
        links_(links),
        ingress_(ingress),
        class_(notificationClass),
        notification_(notification),
        priority_(notificationClass.GetPriorityForState(notification.toState)),
        ackRequired_(!noAck && notification.notifyType != NotifyType::ackNotification &&
                     notificationClass.GetAckRequiredForState(notification.toState)),
        site_(site) {}

  void Run();

 private:
  bool Fill(BACnetEventNotificationRequest& request, uint32_t processIdentifier) const;
  void OfferLocally() const;
  bool NamesThisDevice(const BACnetRecipient& recipient) const;
  void HandOffLocallyOriginatedNotificationToForwarders(uint32_t processIdentifier);
  // False when memory has run out.
  bool Deliver(const BACnetDestination& recipient) const;

  const BACnetStackCallbacks& callbacks_;
  BACnetDBDevice& device_;
  BACnetDataLinkLayer* links_;
  BACnetDataLink* ingress_;
  const BACnetStackNotificationClass& class_;
  const Notification& notification_;
  uint8_t priority_;
  bool ackRequired_;
  LogSite site_;
  // Read once in Run, so that all entries of one walk are judged against the same instant.
  int64_t now_ = 0;
  // With entries for this device under 5, 5 and 7, it ends up holding 5 and 7, and the second 5 is
  // not handed off again.
  std::vector<uint32_t> handedOff_;  // process identifiers
};

// Checks the clock first, since every entry is matched against the current time; without one, not
// even the local offer is made. The offer to the device's own objects then comes once, ahead of
// the recipients and even when the list is empty.
void Distribution::Run() {
  if (!callbacks_.CallbackGetSystemTime) {
    site_.Error("CallbackGetSystemTime does not exist");
    return;
  }
  now_ = callbacks_.Now();
  const int32_t utcOffset = device_.GetUtcOffset(callbacks_);
  OfferLocally();

  // By position: a recipient on this same stack runs at once, and may change the list.
  for (size_t position = 0; position < class_.GetRecipientCount(); ++position) {
    // Fetched anew from the class on each pass, and the count is read anew as well, so a list that
    // has become shorter just ends the walk.
    const BACnetDestination& recipient = *class_.GetRecipient(position);
    if (!WantsNotification(recipient, notification_.toState, now_, utcOffset)) continue;
    if (NamesThisDevice(recipient.GetRecipient())) {
      // This comes in addition to the delivery below, which an entry naming this device still
      // gets.
      HandOffLocallyOriginatedNotificationToForwarders(recipient.GetProcessIdentifier());
    }
    // Only a lack of memory ends the walk. A recipient that yields notSent or tryLater does not
    // keep the later ones from being served.
    if (!Deliver(recipient)) return;
  }
}

// Shared by the local offer and the hand-off, whose requests differ only in the process
// identifier. This device is named as the initiating one.
bool Distribution::Fill(BACnetEventNotificationRequest& request, uint32_t processIdentifier) const {
  return request.SetEventNotificationRequest(processIdentifier, device_.GetDeviceInstance(), priority_, ackRequired_,
                                             notification_);
}

// A failure here is only logged, and Run goes on to the recipients.
void Distribution::OfferLocally() const {
  const auto request = TryMake<BACnetConfirmedEventNotificationRequest>();
  if (!request) {
    site_.Error("Out of memory when creating the canonical EventNotificationRequest for the local-offer hook");
  } else if (!Fill(*request, kLocalOfferProcessIdentifier)) {
    site_.Error("Failed to set the canonical eventNotificationRequest for the local-offer hook");
  } else {
    device_.OfferEventNotificationToForwarders(/*received=*/false, *request, nullptr, callbacks_, now_);
  }
}

// An entry may name the device by its instance or by an address. The address is compared only when
// the instance does not match.
bool Distribution::NamesThisDevice(const BACnetRecipient& recipient) const {
  return GetNamedDevice(recipient) == device_.GetDeviceInstance() ||
         IsOwnIPv4Address(device_, recipient, links_, ingress_);
}

// A step of the generator's own, which reports under its name.
using HandOff =
    ReportsAs<"QVRBACnetStack::BACnetStackMessageGenerator::HandOffLocallyOriginatedNotificationToForwarders">;

void Distribution::HandOffLocallyOriginatedNotificationToForwarders(uint32_t processIdentifier) {
  if (std::ranges::count(handedOff_, processIdentifier) != 0) {
    HandOff().Notice(
        "Not handing the local-origin notification to the Notification Forwarders again for processIdentifier=[%u]: "
        "another Recipient_List entry naming this device already did",
        processIdentifier);
    return;
  }
  BACnetConfirmedEventNotificationRequest request;
  // The identifier is noted before the request is filled. If it cannot be stored, nothing is
  // handed off, because a later entry with the same identifier could not be recognized as a
  // repeat.
  if (!TryAllocate([&] { handedOff_.push_back(processIdentifier); }) || !Fill(request, processIdentifier)) {
    HandOff().Error("Failed to build the local-origin notification for the Notification Forwarder hand-off");
    return;
  }
  device_.OfferLocalNotificationToForwarders(request, callbacks_, now_);
}

bool Distribution::Deliver(const BACnetDestination& recipient) const {
  // The initiating device and network port stay empty, so the sender counts as the initiator and
  // the recipient's address picks the port.
  const EventDelivery delivery{recipient, notification_, priority_, ackRequired_};
  if (links_) {
    return Generator::DeliverEventNotificationToRecipient(device_, *links_, delivery) != DeliveryOutcome::outOfMemory;
  }
  // The outcome is not looked at on this path, so a walk that uses the ingress link runs to the
  // end of the list.
  Generator::DeliverEventNotificationToRecipientUsingDataLink(device_, *ingress_, delivery);
  return true;
}

}  // namespace

// Passes no ingress link, which makes Deliver choose the data-link layer and may end the walk
// early.
void BACnetStackMessageGenerator::SendEventNotification(const BACnetStackCallbacks& callbacks, BACnetDBDevice& device,
                                                        BACnetDataLinkLayer& links,
                                                        const BACnetStackNotificationClass& notificationClass,
                                                        const Notification& notification, bool noAck) {
  Distribution(callbacks, device, &links, nullptr, notificationClass, notification, noAck).Run();
}

// Passes no data-link layer, so Deliver sends by the given link, the only one IsOwnIPv4Address is
// handed.
void BACnetStackMessageGenerator::SendEventNotificationUsingDataLink(
    const BACnetStackCallbacks& callbacks, BACnetDBDevice& device, BACnetDataLink& link,
    const BACnetStackNotificationClass& notificationClass, const Notification& notification, bool noAck) {
  Distribution(callbacks, device, nullptr, &link, notificationClass, notification, noAck).Run();
}

}  // namespace QVRBACnetStack
