// Searching for a route with Who-Is-Router-To-Network, and the messages that wait for the answer.
#include "stack/network/BACnetNetworkLayer.h"
#include "stack/network/NpduHelpers.h"
#include "stack/network/messages/FixedMessages.h"
#include "stack/network/messages/FreeFormMessages.h"

namespace QVRBACnetStack {
namespace {

// The type octet and the body; empty when they do not fit.
Octets EncodeNetworkMessage(const BACnetNPDU& npdu, MutableOctets buffer) {
  // The layout is one type octet and then the body, which AttachEncodedNetworkMessage takes apart
  // again; the two have to change together. The buffer needs at least one octet, and the NPDU must
  // hold a message.
  BACnetStackErrorContainer error;
  buffer[0] = static_cast<uint8_t>(npdu.GetNetworkLayerMessageType());
  const size_t bodyLength = npdu.GetNetworkLayerMessage()->Encode(buffer.subspan(1), error);
  // A body of 3 octets gives 4 in all, and a type without a body gives 1. A zero length is a
  // failure only when the encoder has also set an error.
  return bodyLength == 0 && error.IsSet() ? Octets{} : buffer.first(1 + bodyLength);
}

// False when memory runs out for the message or for a copy of its body: a held message is never sent on without it.
bool AttachEncodedNetworkMessage(Octets encoded, BACnetNPDU& npdu) {
  // The body stays raw octets and is not decoded again, so it is sent on just as it was encoded
  // for holding.
  auto message = TryMake<BACnetNetworkLayerRawMessage>(NetworkMessageType{encoded[0]});
  if (!message || !message->SetData(encoded.subspan(1))) return false;
  // Read in its own statement because the order in which arguments are evaluated is not fixed, and
  // the pointer may already be moved from.
  const NetworkMessageType type = message->GetMessageType();
  return npdu.SetNetworkLayerMessageAndTakeControl(type, std::move(message));
}

// Restores the header fields that HoldMessage saved, but no payload. This is enough for a reject;
// the release path adds the payload itself.
bool RebuildNpdu(const BACnetHeldMessage& header, BACnetNPDU& npdu) {
  if (!npdu.SetDestination(header.dnet, header.dadr.Get(), header.hopCount)) return false;
  // An unset snet records that the message came without a source specifier, and the rebuilt NPDU
  // must not gain one here.
  if (header.snet && !npdu.SetSource(*header.snet, header.sadr.Get())) return false;
  npdu.SetNetworkPriority(header.priority);
  npdu.SetExpectingReply(header.expectingReply);
  return true;
}

}  // namespace

// Searching

void BACnetNetworkLayer::SearchForRoute(const RoutingContext& context) {
  // Sends a search if none is running, then holds the message until a route is learned or the time
  // runs out. A message that can't be held is rejected at once, so its source isn't left waiting.
  const uint16_t dnet = context.decision.dnet;
  const uint8_t ingressPortId = context.ingress.port.portId;
  const RouterTime now = Now();

  // A search is known by network and ingress port together, because the question is not asked on
  // the ingress port. A second message for the same pair joins the running search.
  bool searchSent = physicalRouter_.IsRouteSearchPending(dnet, ingressPortId);
  // The rate limit is asked only when a search is really needed, so messages that join one don't
  // draw on it.
  if (!searchSent && physicalRouter_.AllowRouteSearch(now)) {
    searchSent = SendWhoIsRouterToNetwork(dnet, ingressPortId);
  } else if (!searchSent) {
    Log().Notice("Deferring the Who-Is-Router-To-Network for dnet=[%u]: the search rate limit is exhausted", dnet);
  }

  // The message is held even when no search went out. Its searchSent flag is then false, which is
  // how RetryDeferredSearches finds it later.
  const HoldOutcome outcome = HoldMessage(context, searchSent, now);
  if (outcome == HoldOutcome::held) {
    Log().Notice("Holding a message for dnet=[%u] while a route is searched for; [%zu] of [%u] slots in use", dnet,
                 physicalRouter_.GetHeldMessageCount(), BACnetPhysicalRouter::kMaxHeldMessages);
    return;
  }
  Log().Notice("Could not hold a message for dnet=[%u] (outcome=[%u]); rejecting it now instead", dnet,
               AsNumber(outcome));
  SendRejectMessageToNetwork(context.ingress, NetworkRejectReason::notConnectedToDNET, context.npdu);
}

HoldOutcome BACnetNetworkLayer::HoldMessage(const RoutingContext& context, bool searchSent, RouterTime now) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetNetworkLayer::SearchForRoute">;
  // Without a clock a held message would never expire and would keep its slot for good, so it is
  // refused before anything is built.
  if (!now.hasClock) {
    Here().Notice(
        "Not holding a message for dnet=[%u]: CallbackGetSystemTime is not registered, so nothing could expire it",
        context.decision.dnet);
    return HoldOutcome::refused;
  }

  const BACnetNPDU& npdu = context.npdu;
  const Ingress& ingress = context.ingress;
  // Holds what RebuildNpdu and ResolveIngress need later, when the routing context no longer
  // exists. The hop count is the decision's, so the release must not count this hop again.
  BACnetHeldMessage header{
      .heldAt = now,
      .ingressPortId = ingress.port.portId,
      .ingressNetwork = ingress.port.networkNumber,
      .senderMac = ingress.senderMac,
      .replyAddress = ingress.replyAddress,
      .comparedReplyLength = GetSourceIdentityLength(ingress.port.networkType, ingress.replyAddress.size()),
      .dnet = context.decision.dnet,
      .hopCount = context.decision.hopCount,
      .priority = npdu.GetNetworkPriority(),
      .expectingReply = npdu.IsExpectingReply(),
      .isNetworkLayerMessage = npdu.IsNetworkLayerMessage(),
      .searchSent = searchSent,
  };
  header.dadr.Assign(npdu.GetDestinationAddress());
  if (npdu.HasSourceSpecifier()) header.snet = npdu.GetSourceNetwork();
  header.sadr.Assign(npdu.GetSourceAddress());

  std::array<uint8_t, kMaxRoutedNpduLength> buffer;
  // What is stored is either the encoded network message or the bare APDU; isNetworkLayerMessage
  // in the header is the only thing that tells them apart on release.
  return physicalRouter_.HoldMessage(header,
                                     header.isNetworkLayerMessage ? EncodeNetworkMessage(npdu, buffer) : context.apdu);
}

// Asks on the enabled ports other than the excluded one. A source is added only when sourceMac is
// not empty, which is the case when the question is passed on for somebody else.
bool BACnetNetworkLayer::SendWhoIsRouterToNetwork(uint16_t network, uint8_t excludedPortId, uint16_t sourceNetwork,
                                                  Octets sourceMac) {
  if (!dataLinkLayer_) return false;
  // True as soon as one port has sent. With ports 1, 2 and 3 and port 1 excluded, a failure on
  // port 2 is logged, port 3 is still tried, and its success counts.
  bool sent = false;
  for (const BACnetRouterPort& port : physicalRouter_.GetPorts()) {
    if (!port.IsEnabled() || port.portId == excludedPortId || IsDataLinkAlreadyAnnounced(port, excludedPortId))
      continue;
    // Each port gets its own packet, since the packet type depends on the port's datalink.
    const auto packet = BACnetPacket::CreateForDataLinkType(port.networkType);
    if (!packet) {
      Log().Error("Failed to create a packet for a WhoIsRouterToNetwork on networkType=[%u]",
                  AsNumber(port.networkType));
    } else if (!AttachMessage<BACnetWhoIsRouterToNetwork>(packet->GetNPDU(), network)) {
      Log().Error("Out of memory creating a WhoIsRouterToNetwork for dnet=[%u]", network);
    } else if (!sourceMac.empty() && !packet->GetNPDU().SetSource(sourceNetwork, sourceMac)) {
      Log().Error("Failed to add SNET=[%u] to a WhoIsRouterToNetwork for dnet=[%u]", sourceNetwork, network);
    } else if (!SendOnPort(port, *packet)) {
      Log().Error("Failed to send a WhoIsRouterToNetwork for dnet=[%u] out portId=[%u]", network, port.portId);
    } else {
      sent = true;
    }
  }
  return sent;
}

// Clause 6.6.3.2.
bool BACnetNetworkLayer::SearchOnwardForWhoIsRouterToNetwork(const BACnetNPDU& npdu, const Ingress& ingress,
                                                             uint16_t network) {
  // A request with the global broadcast DNET already reaches the other networks as a broadcast, so
  // a search of our own would repeat it.
  if (npdu.GetDestinationNetwork() == kGlobalBroadcastNetwork) return false;
  if (npdu.HasSourceSpecifier() && physicalRouter_.IsDirectlyConnectedNetwork(npdu.GetSourceNetwork())) {
    Log().Notice(
        "Not searching onward for network=[%u]: SNET=[%u] is directly connected, so the original request is ours to "
        "see there",
        network, npdu.GetSourceNetwork());
    return false;
  }
  // Asked last, so that requests refused above don't use up the allowance for searches.
  if (!physicalRouter_.AllowRouteSearch(Now())) {
    Log().Notice("Not searching onward for network=[%u]: the search rate limit is exhausted", network);
    return false;
  }
  const BACnetRouterPort& port = ingress.port;
  // The original requester stays the source. A request from MAC 5 on network 10 goes on with
  // SNET=10 and SADR=5, and one that already has a source keeps it.
  return npdu.HasSourceSpecifier()
             ? SendWhoIsRouterToNetwork(network, port.portId, npdu.GetSourceNetwork(), npdu.GetSourceAddress())
             : SendWhoIsRouterToNetwork(network, port.portId, port.networkNumber, ingress.senderMac.Get());
}

void BACnetNetworkLayer::RetryDeferredSearches(RouterTime now) {
  // The bound is the number of slots, so one call can't run longer than a full store needs.
  for (unsigned count = 0; count < BACnetPhysicalRouter::kMaxHeldMessages; ++count) {
    const BACnetHeldMessage* waiting = physicalRouter_.FindHeldMessageAwaitingSearch();
    // The limit is asked only when a message is waiting. Once it is exhausted, the rest wait for a
    // later call.
    if (!waiting || !physicalRouter_.AllowRouteSearch(now)) return;
    // Marked before sending and whatever the send returns, or the next round would find the same
    // message again.
    physicalRouter_.MarkRouteSearchSent(waiting->dnet, waiting->ingressPortId);
    SendWhoIsRouterToNetwork(waiting->dnet, waiting->ingressPortId);
  }
}

// Releasing and expiring

// Nothing when the port is gone or disabled.
std::optional<BACnetNetworkLayer::Ingress> BACnetNetworkLayer::ResolveIngress(const BACnetHeldMessage& header) const {
  // Checked first because the port table may have changed while the message was held.
  if (!physicalRouter_.IsPortEnabled(header.ingressPortId)) return std::nullopt;
  Ingress ingress{*FindRouterPort(header.ingressPortId), header.senderMac, header.replyAddress};
  // The network number from the time of arrival is put back. If the port was network 10 then and
  // is 11 now, a source added on forwarding still says 10.
  ingress.port.networkNumber = header.ingressNetwork;
  return ingress;
}

void BACnetNetworkLayer::ReleaseHeldMessagesForNetwork(uint16_t network) {
  // Returning here leaves the messages held. In the loop below each message is taken out of the
  // store before it is released, so one that fails is not met again and the loop comes to an end.
  if (!dataLinkLayer_) return;
  while (const auto message = physicalRouter_.TakeHeldMessageForNetwork(network)) ReleaseHeldMessage(*message);
}

void BACnetNetworkLayer::ReleaseHeldMessage(const HeldMessageSlot& message) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetNetworkLayer::ReleaseHeldMessagesForNetwork">;
  const BACnetHeldMessage& header = message.header;
  const auto ingress = ResolveIngress(header);
  BACnetNPDU npdu;
  // Without its port there is nowhere to send a reject either, so the message is dropped with a
  // line in the log.
  if (!ingress) {
    Here().Notice("Discarding a held message for dnet=[%u]: its ingress port=[%u] is gone", header.dnet,
                  header.ingressPortId);
  } else if (!RebuildNpdu(header, npdu)) {
    Here().Error("Failed to rebuild a held NPDU for dnet=[%u]; discarding it", header.dnet);
  } else if (header.isNetworkLayerMessage && !AttachEncodedNetworkMessage(message.GetData(), npdu)) {
    Here().Error("Out of memory re-attaching a held network layer message for dnet=[%u]; discarding it", header.dnet);
  } else {
    // Decided anew, as the route was unknown when the message was held. The hop was counted then:
    // a message that arrived with 255 was held with 254 and goes out with 254, not 253.
    const RouteDecision decision = DecideRoute(header.ingressPortId, npdu, /*isHopCountDecremented=*/true);
    // A network message is already attached to the NPDU; passing its octets as the APDU too would
    // count them twice in the length check.
    const Octets apdu = header.isNetworkLayerMessage ? Octets{} : message.GetData();
    // The null pointer stands for the incoming packet, which is not kept while a message is held.
    if (const auto refusal = ForwardHeldMessage({npdu, nullptr, decision, *ingress, apdu})) {
      SendRejectMessageToNetwork(*ingress, *refusal, npdu);
    }
  }
}

// Answers why the message is to be rejected, if it is.
std::optional<NetworkRejectReason> BACnetNetworkLayer::ForwardHeldMessage(const RoutingContext& context) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetNetworkLayer::ReleaseHeldMessagesForNetwork">;
  const RouteDecision& decision = context.decision;
  if (!decision.HasEgressPort()) {
    Here().Notice("A held message for dnet=[%u] is no longer forwardable (decision=[%u]); discarding it",
                  context.npdu.GetDestinationNetwork(), AsNumber(decision.action));
    // No reject is sent for a message that is now meant for this device or has no hops left.
    if (decision.action == RouteAction::local || decision.hopCount == 0) return std::nullopt;
    // A busy route hands on its own reason; the other decisions without a port are reported as no
    // connection.
    return decision.action == RouteAction::rejectBusy ? decision.rejectReason : NetworkRejectReason::notConnectedToDNET;
  }
  const BACnetRouterPort& egress = *FindRouterPort(decision.egressPortId);
  const auto mac = GetEgressMac(context, egress, "release a held message for", Here());
  if (!mac) return NetworkRejectReason::addressingError;
  // Both sent and discarded end without a reject; only the length is reported to the source.
  if (ForwardNpduOutPort(context, egress, *mac) != ForwardResult::tooLong) return std::nullopt;
  return NetworkRejectReason::messageTooLongToBeRouted;
}

void BACnetNetworkLayer::ExpireHeldMessages(RouterTime now) {
  // Only the header is taken, since a reject needs the addresses and the network number but not
  // the payload.
  while (const auto header = physicalRouter_.TakeExpiredHeldMessage(now)) {
    const auto ingress = ResolveIngress(*header);
    BACnetNPDU npdu;
    if (!ingress) {
      Log().Notice(
          "A held message for dnet=[%u] expired but its ingress port=[%u] is gone; discarding without a reject",
          header->dnet, header->ingressPortId);
    } else if (!RebuildNpdu(*header, npdu)) {
      Log().Error("Failed to rebuild an expired held NPDU for dnet=[%u]; discarding it", header->dnet);
    } else {
      Log().Notice("No router answered for dnet=[%u] within TOmin; rejecting the held message", header->dnet);
      // The rebuilt NPDU has no payload and only supplies the dnet and the source to answer.
      SendRejectMessageToNetwork(*ingress, NetworkRejectReason::notConnectedToDNET, npdu);
    }
  }
}

}  // namespace QVRBACnetStack
