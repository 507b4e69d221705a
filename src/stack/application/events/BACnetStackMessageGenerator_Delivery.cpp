// From one recipient to the frame that carries its event notification.

#include "stack/apdu/Pdus.h"
#include "stack/api/BACnetInterface.h"
#include "stack/application/BACnetStackMessageGenerator.h"
#include "stack/application/events/EventDelivery.h"
#include "stack/application/events/RecipientAddresses.h"
#include "stack/database/BACnetDBDevice.h"
#include "stack/database/ports/NetworkPortServices.h"
#include "stack/datalink/BACnetDataLinkLayer.h"
#include "stack/encoding/Allocation.h"
#include "stack/objects/DABTable.h"
#include "stack/services/events/BACnetEventNotificationRequest.h"
#include "stack/services/events/BACnetStackEventNotificationParameters.h"
#include "stack/types/addressing/BACnetDestination.h"

namespace QVRBACnetStack {
namespace {

using Generator = BACnetStackMessageGenerator;
using enum DeliveryOutcome;

constexpr uint8_t kMstpMaxApduCode = 3;  // 480 octets

// The steps from a delivery to its packet. One that fails answers false, and leaves the outcome.
class OutgoingNotification {
 public:
  // One of `links` and `ingress` is null.
  OutgoingNotification(BACnetDBDevice& device, BACnetDataLinkLayer* links, const BACnetDataLink* ingress,
                       const EventDelivery& delivery, const LogSite& site = {})
      : device_(device), links_(links), ingress_(ingress), delivery_(delivery), site_(site) {}

  // Addressing has to come first: it settles the data link type, on which the confirmed PDU's size
  // code and the kind of packet depend.
  bool Build() { return Address() && BuildPacket(); }
  DeliveryOutcome GetFailure() const { return failure_; }

  // Whether a link leads where the packet is addressed.
  bool CanGoBy(const BACnetDataLink& link) const;
  // Both SendBy overloads need a Build() that succeeded, because packet_ is null until then and is
  // dereferenced here. This one hands the packet straight to the given link and returns no result;
  // the other leaves the choice of link to the link layer and tells whether it worked.
  void SendBy(BACnetDataLink& link) { link.TransmitOutgoingPacket(device_, way_, *packet_, /*direct=*/true); }
  bool SendBy(BACnetDataLinkLayer& links) {
    return links.ProcessOutgoingPacket(&device_, way_, GetDataLinkType(), *packet_, port_);
  }
  DataLinkType GetDataLinkType() const { return way_.GetDataLinkType(); }

 private:
  bool IsConfirmed() const { return delivery_.recipient.GetIssueConfirmedNotifications(); }
  // Records the outcome and returns a value that converts to false or to a null pointer, so that a
  // step can end in one return statement whatever its type. A log call given as the second
  // argument has already run by then.
  Failed Fail(DeliveryOutcome outcome, Failed logged = {}) {
    failure_ = outcome;
    return logged;
  }

  bool Address();
  bool AddressDevice(BACnetObjectIdentifier recipient);
  bool AddressGlobalBroadcastOnPort();
  bool CheckNotConfirmedBroadcast(const BACnetAddress& address) const;

  template <class Request>
  std::unique_ptr<Request> MakeRequest();
  std::unique_ptr<BACnetPDU> MakeConfirmedPdu();
  std::unique_ptr<BACnetPDU> MakeUnconfirmedPdu();
  bool BuildPacket();

  BACnetDBDevice& device_;
  BACnetDataLinkLayer* links_;
  const BACnetDataLink* ingress_;
  // A reference, so the delivery must outlive this object. It has to be declared before port_,
  // whose initializer reads it.
  const EventDelivery& delivery_;
  LogSite site_;

  // Filled in by Address(), given its priority by BuildPacket(), and read again when the packet is
  // sent.
  BACnetNetworkParameters way_;
  uint32_t port_ = delivery_.networkPort.value_or(BACNET_NETWORK_PORT_DEFAULT);
  std::unique_ptr<BACnetPacket> packet_;
  DeliveryOutcome failure_ = done;
};

bool IsGlobalBroadcast(const BACnetDestination& recipient) {
  // The kind of recipient is tested before its address is fetched, since a device recipient has
  // none. The network number alone is not enough: with a MAC address beside it, the recipient is
  // not taken for a global broadcast.
  if (!recipient.IsRecipientAddress()) return false;
  const BACnetAddress& address = recipient.GetRecipientAddress();
  return address.GetNetworkNumber() == kGlobalBroadcastNetwork && address.GetMacAddress().empty();
}

bool GoesToEveryPort(const EventDelivery& delivery) {
  // A confirmed one stays on the path for a single packet, where Address() puts it through the
  // broadcast check. The test for a port also ends the recursion, because DeliverOnEveryPort sets
  // one before it calls back.
  return IsGlobalBroadcast(delivery.recipient) && !delivery.recipient.GetIssueConfirmedNotifications() &&
         !delivery.networkPort;
}

bool OutgoingNotification::Address() {
  const BACnetRecipient& recipient = delivery_.recipient.GetRecipient();
  // A device recipient does not reach the broadcast check below, as it is addressed to one device.
  if (recipient.IsDevice()) return AddressDevice(recipient.GetDevice());

  // Looking up the port takes the link layer, so a delivery tied to an ingress link goes the other
  // way even for a global broadcast.
  if (links_ && delivery_.networkPort && IsGlobalBroadcast(delivery_.recipient)) {
    if (!AddressGlobalBroadcastOnPort()) return false;
  } else if (!way_.SetClientNetworkParameters(recipient.GetAddress(), &device_)) {
    return site_.Error("Failed to set the network parameters from the address");
  }
  // Comes last because the check needs the data link type that the branches above have set.
  return CheckNotConfirmedBroadcast(recipient.GetAddress());
}

// Tries the address bindings first and then a virtual device. The two skips differ for the caller:
// an identifier of another object type gives notSent, as waiting cannot turn it into a device,
// while an instance that is not resolved yet gives tryLater.
bool OutgoingNotification::AddressDevice(BACnetObjectIdentifier recipient) {
  const uint32_t instance = recipient.GetInstance();
  if (recipient.GetObjectType() != ObjectType::device) {
    site_.Notice(
        "SendEventNotification: recipient identifier of object type=[%u] instance=[%u] names no device - skipping",
        static_cast<unsigned>(recipient.GetObjectType()), instance);
    return Fail(notSent);
  }
  if (const DeviceRoute* route = device_.GetAddressBindings().Resolve(instance)) {
    // A port chosen by the delivery outranks the route's. If the route names port 2, a delivery
    // without a port goes out on 2, and one that asks for port 1 keeps 1.
    if (!delivery_.networkPort) port_ = route->networkPortInstance;
    return way_.SetClientNetworkParameters(route->connectionString.Get(), route->dataLinkType, /*broadcast=*/false,
                                           route->network, route->mac.Get()) ||
           site_.Error("Failed to set the network parameters from the DAB-resolved connection string");
  }
  if (way_.SetDestinationToVirtualDevice(device_, instance)) return true;
  site_.Notice("SendEventNotification: recipient device instance=[%u] not yet resolved in DAB - skipping", instance);
  return Fail(tryLater);
}

// Takes the parameters from the port's link, because the recipient's address has no MAC part and
// does not say which type of link to use.
bool OutgoingNotification::AddressGlobalBroadcastOnPort() {
  const BACnetDataLink* link = links_->ResolveOutgoingDataLink(port_);
  if (!link) return false;
  way_.SetDataLinkType(link->GetDataLinkType());
  way_.SetBroadcast(true);
  way_.SetDestinationNetwork(kGlobalBroadcastNetwork);
  // On IPv4 the frame has a BVLL header whose function must mark it as a broadcast; the other link
  // types are given none here.
  if (link->GetDataLinkType() == DataLinkType::ipv4) way_.SetBvllFunction(BvllFunction::originalBroadcastNpdu);
  return true;
}

bool OutgoingNotification::CheckNotConfirmedBroadcast(const BACnetAddress& address) const {
  // Unconfirmed notifications pass at once, since they may be broadcast. The link layer and the
  // ingress link are both handed over, although one of them is null, so the check works for either
  // way of sending.
  if (!IsConfirmed() || !IsBroadcastRecipientAddress(address, GetDataLinkType(), links_, ingress_)) return true;
  return site_.Error(
      "Refusing a confirmed event notification to recipient with network=[%u]: the recipient's address resolves to a "
      "broadcast, and a confirmed request must be addressed to exactly one device (cl. 5.4)",
      address.GetNetworkNumber());
}

// Request can be the confirmed or the unconfirmed class, as both are filled with the same
// arguments. It is marked valid only once its content has been accepted.
template <class Request>
std::unique_ptr<Request> OutgoingNotification::MakeRequest() {
  auto request = TryMake<Request>();
  if (!request) return Fail(outOfMemory, site_.Error("Out of memory when creating the EventNotificationRequest"));
  // The initiating device is the one that sends, unless the delivery names another.
  if (!request->SetEventNotificationRequest(delivery_.recipient.GetProcessIdentifier(),
                                            delivery_.initiatingDevice.value_or(device_.GetDeviceInstance()),
                                            delivery_.priority, delivery_.ackRequired, delivery_.notification)) {
    return site_.Error("Failed to set the eventNotificationRequest");
  }
  request->MarkValid();
  return request;
}

std::unique_ptr<BACnetPDU> OutgoingNotification::MakeConfirmedPdu() {
  auto request = MakeRequest<BACnetConfirmedEventNotificationRequest>();
  if (!request) return nullptr;
  auto pdu = TryMake<BACnetConfirmedRequestPDU>();
  if (!pdu) return Fail(outOfMemory, site_.Error("Out of memory when create the confirmedRequestPDU"));
  // The code tells the recipient how large an answer may be, so it must suit the link: MS/TP gets
  // the smaller limit, other link types the largest.
  const uint8_t maxApduCode =
      GetDataLinkType() == DataLinkType::mstp ? kMstpMaxApduCode : BACnetConfirmedRequestPDU::kLargestMaxApduCode;
  if (!pdu->SetConfirmedRequestAndTakeControl(maxApduCode, device_.GetInvokeId(), std::move(request))) {
    return Fail(outOfMemory);
  }
  return pdu;
}

// Needs neither an invoke ID nor a size code, because an unconfirmed request gets no answer.
std::unique_ptr<BACnetPDU> OutgoingNotification::MakeUnconfirmedPdu() {
  auto request = MakeRequest<BACnetUnconfirmedEventNotificationRequest>();
  if (!request) return nullptr;
  auto pdu = TryMake<BACnetUnconfirmedRequestPDU>();
  if (!pdu) return Fail(outOfMemory, site_.Error("Out of memory when create the unconfirmedRequestPDU"));
  if (!pdu->SetServiceRequestAndTakeControl(std::move(request))) return Fail(outOfMemory);
  return pdu;
}

bool OutgoingNotification::BuildPacket() {
  // The event's priority has to be mapped, as the network layer has its own, much coarser scale.
  way_.SetNpduPriority(BACnetNPDU::GetNetworkPriorityForEventPriority(delivery_.priority));
  std::unique_ptr<BACnetPDU> pdu = IsConfirmed() ? MakeConfirmedPdu() : MakeUnconfirmedPdu();
  if (!pdu) return false;
  packet_ = BACnetPacket::CreateForDataLinkType(GetDataLinkType());
  // The PDU changes hands here, so packet_ owns the whole frame until it is sent.
  if (packet_ && packet_->InsertAPDUAndTakeOwnership(std::move(pdu))) return true;
  return Fail(outOfMemory, site_.Error("Unable to create an outgoing packet. Out of memory?"));
}

bool OutgoingNotification::CanGoBy(const BACnetDataLink& link) const {
  // A port settled during addressing wins over the one in the network parameters. If both are the
  // default, the link type alone decides; if port 2 is wanted, a link of the right type on port 1
  // is turned down.
  const uint32_t port = port_ != BACNET_NETWORK_PORT_DEFAULT ? port_ : way_.GetOutgoingNetworkPortInstance();
  return link.GetDataLinkType() == GetDataLinkType() &&
         (port == BACNET_NETWORK_PORT_DEFAULT || port == link.GetNetworkPortInstance());
}

// Takes the delivery by value because the loop sets its port anew for each data link, and the
// caller's must stay without one.
DeliveryOutcome DeliverOnEveryPort(BACnetDBDevice& device, BACnetDataLinkLayer& links, EventDelivery delivery,
                                   const LogSite& site = {}) {
  // Holds the outcome that the ports tried so far agree on. If two ports give tryLater, so does
  // the whole; done followed by tryLater becomes notSent, and no later port changes that. Empty
  // means that no port had a link.
  std::optional<DeliveryOutcome> overall;
  for (const uint32_t port : GetNetworkPortInstances(device)) {
    // A port without a link is passed over and has no say in the overall outcome.
    if (!links.ResolveOutgoingDataLink(port)) continue;
    delivery.networkPort = port;
    const DeliveryOutcome outcome = Generator::DeliverEventNotificationToRecipient(device, links, delivery);
    if (outcome == outOfMemory) return outcome;
    // Trying again is for when no port sent it: the others would send it twice.
    overall = overall.value_or(outcome) == outcome ? outcome : notSent;
  }
  if (overall) return *overall;
  site.Error("The global-broadcast event notification could not be sent: no Network Port resolves to a data link");
  return notSent;
}

// The text is the one part that can be spared when a notification is too long for its way.
DeliveryOutcome DeliverWithoutText(BACnetDBDevice& device, BACnetDataLinkLayer& links, const EventDelivery& delivery,
                                   const LogSite& site = {}) {
  site.Error(
      "The event notification could not be sent with its Message Text (%zu octets): sending it once more without it",
      delivery.notification.messageText.size());
  // The text is removed from a copy, so the caller's notification keeps it. The lambda ends the
  // scope of `copying` before the sending starts.
  const auto shorter = [&] {
    const OwnedValue::CopyOf copying(site);
    return TryMake<BACnetStackEventNotificationParameters>(delivery.notification);
  }();
  if (!shorter) return outOfMemory;
  // The empty text also ends the recursion: if the shorter notification fails too,
  // DeliverEventNotificationToRecipient does not come back here.
  shorter->messageText.clear();
  shorter->hasMessageText = false;
  // Passes the port on, so when one port of a global broadcast fails, only that port gets the
  // shorter notification.
  return Generator::DeliverEventNotificationToRecipient(
      device, links,
      {delivery.recipient, *shorter, delivery.priority, delivery.ackRequired, delivery.initiatingDevice,
       delivery.networkPort});
}

}  // namespace

// A global broadcast without a port is split up by port and comes back here once for each link.
// For the rest the outcome tells the caller what to do next: tryLater is worth another attempt,
// notSent is not.
DeliveryOutcome BACnetStackMessageGenerator::DeliverEventNotificationToRecipient(BACnetDBDevice& device,
                                                                                 BACnetDataLinkLayer& links,
                                                                                 const EventDelivery& delivery) {
  if (GoesToEveryPort(delivery)) return DeliverOnEveryPort(device, links, delivery);

  OutgoingNotification outgoing(device, &links, nullptr, delivery);
  if (!outgoing.Build()) return outgoing.GetFailure();
  if (outgoing.SendBy(links)) return done;

  Log().Error("The event notification could not be sent (ProcessOutgoingPacket failed)");
  // Asked straight after the send, since both answers concern the last one and another send would
  // replace them. These failures do not point to the length, so the text is kept for the next
  // attempt.
  if (links.WasLastSendRefused() || links.DidLastHostSendFail()) return tryLater;
  return delivery.notification.messageText.empty() ? notSent : DeliverWithoutText(device, links, delivery);
}

void BACnetStackMessageGenerator::DeliverEventNotificationToRecipientUsingDataLink(BACnetDBDevice& device,
                                                                                   BACnetDataLink& link,
                                                                                   const EventDelivery& delivery) {
  // A device without an interface has no link layer, and the given link is then the only way out.
  BACnetDataLinkLayer* links = device.GetInterface() ? &device.GetInterface()->GetDataLinkLayer() : nullptr;
  // Without any network port the loop would find nothing to send on, so the broadcast then goes
  // out by the given link as a single packet.
  if (links && GoesToEveryPort(delivery) && !GetNetworkPortInstances(device).empty()) {
    DeliverOnEveryPort(device, *links, delivery);
    return;
  }

  // Built with the ingress link in place of the link layer, even if there is one, so the address
  // is worked out as seen from that link.
  OutgoingNotification outgoing(device, nullptr, &link, delivery);
  if (!outgoing.Build()) return;
  // The link layer takes over only if the packet belongs on another link, for example when the
  // recipient's route names a different port.
  if (!links || outgoing.CanGoBy(link)) {
    outgoing.SendBy(link);
  } else if (!outgoing.SendBy(*links)) {
    Log().Error("Failed to send the event notification on a data link of networkType=[%u]",
                static_cast<unsigned>(outgoing.GetDataLinkType()));
  }
}

}  // namespace QVRBACnetStack
