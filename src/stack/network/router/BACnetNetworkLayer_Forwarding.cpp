// Passing a message on through another port, and rejecting one that cannot be.
#include "stack/datalink/BACnetDataLinkLayer.h"
#include "stack/network/BACnetNetworkLayer.h"
#include "stack/network/NpduHelpers.h"
#include "stack/network/messages/FixedMessages.h"

namespace QVRBACnetStack {
namespace {

// 0 when it does not encode. The NPDU must not carry its network-layer message yet.
size_t MeasureNpci(const BACnetNPDU& npdu) {
  // The version, control, DNET, DLEN, SNET, SLEN and hop count fields take 9 octets together, so
  // an NPCI with two 6-octet addresses needs 21 of these 32.
  std::array<uint8_t, 32> scratch;
  // The caller reports a zero result with its own line, so the encoder's lines are held back here.
  const UnwrittenLogLines trial;
  BACnetStackErrorContainer error;
  return npdu.Encode(scratch, error);
}

// A message too long for the room is the answer, which the caller writes; the encoder's lines of it are not written.
bool EncodesInto(const BACnetNetworkLayerProtocolMessage& message, MutableOctets room) {
  const UnwrittenLogLines trial;
  BACnetStackErrorContainer error;
  // A zero length alone is no failure: a message type without a body encodes to nothing and still
  // fits. Only zero together with an error means that the room was too small or the encoding
  // failed.
  return message.Encode(room, error) != 0 || !error.IsSet();
}

// Takes the cheapest way to an answer: the length when the message knows it, then a trial encoding
// on the stack, then one on the heap.
bool DoesBodyFit(const BACnetNetworkLayerProtocolMessage& message, size_t room) {
  if (const auto length = message.GetBodyLength()) return *length <= room;
  std::array<uint8_t, kMaxRoutedNpduLength> scratch;
  // The smaller of the two sizes keeps first() inside the array, and keeps a body that fits the
  // scratch buffer but not the room from passing.
  if (EncodesInto(message, MutableOctets(scratch).first(std::min(room, scratch.size())))) return true;
  // Only between two BACnet/SC ports is there more room than that.
  std::vector<uint8_t> larger;
  // With no more room than the scratch buffer has, the trial above was already conclusive. When
  // the allocation fails the body counts as not fitting, so the message ends as too long and not
  // as an error.
  return room > scratch.size() && TryAllocate([&] { larger.resize(room); }) && EncodesInto(message, larger);
}

// Expects npciLength to be measured before the network-layer message was attached, since the
// message is counted separately below. The line about the excess goes to the given site, and the
// caller only turns the answer into a result.
bool IsTooLongToRoute(const BACnetNPDU& received, size_t npciLength, size_t apduLength, size_t limit,
                      const LogSite& site = {}) {
  // The message type octet is in neither npciLength nor the body length. With a limit of 100 and
  // an NPCI of 10, a body may take 89 octets.
  constexpr size_t kMessageTypeLength = 1;
  // Exactly the limit still passes: an NPCI of 21 and an APDU of 1476 are accepted at 1497, and
  // one octet more is refused.
  if (npciLength + apduLength > limit) {
    site.Error("A routed NPDU of [%zu] octets exceeds the [%zu] octet limit for dnet=[%u]; too long to route",
               npciLength + apduLength, limit, received.GetDestinationNetwork());
    return true;
  }
  const BACnetNetworkLayerProtocolMessage* message = received.GetNetworkLayerMessage();
  // Without a network-layer message the NPDU carries an APDU, whose length the sum above has
  // settled.
  if (!message || DoesBodyFit(*message, limit - npciLength - kMessageTypeLength)) return false;
  site.Error(
      "A routed network layer message of type=[%u] does not fit the [%zu] octet limit for dnet=[%u]; too long to route",
      AsNumber(received.GetNetworkLayerMessageType()), limit, received.GetDestinationNetwork());
  return true;
}

}  // namespace

// The received NPDU keeps its message, so the forwarded one is given a clone and takes ownership
// of it. Call this only after MeasureNpci has run on the forwarded NPDU, or the message would be
// counted twice.
static bool AttachRelayedNetworkLayerMessage(const BACnetNPDU& received, BACnetNPDU& forwarded) {
  const NetworkMessageType type = received.GetNetworkLayerMessageType();
  if (!received.GetNetworkLayerMessage()) return false;
  auto copy = received.GetNetworkLayerMessage()->Clone();
  if (!copy) return Log().Error("Out of memory copying a network layer message of type=[%u] to relay", AsNumber(type));
  return forwarded.SetNetworkLayerMessageAndTakeControl(type, std::move(copy));
}

// Builds a new packet for the egress datalink, measures its header, checks the length and only
// then attaches and sends. The result keeps tooLong apart from discarded because the held-message
// path answers the first with a reject and the second with silence.
BACnetNetworkLayer::ForwardResult BACnetNetworkLayer::ForwardNpduOutPort(const RoutingContext& context,
                                                                         const BACnetRouterPort& egress, Octets mac) {
  // Takes what the log call returns, so that each failure below writes its line and yields
  // discarded in one expression.
  const auto discard = [](Failed) { return ForwardResult::discarded; };
  const BACnetNPDU& received = context.npdu;
  const uint16_t dnet = context.decision.dnet;

  const auto packet = BACnetPacket::CreateForDataLinkType(egress.networkType);
  if (!packet) {
    return discard(Log().Error(
        "Failed to create a packet for routing onto networkType=[%u]; discarding rather than delivering it locally",
        AsNumber(egress.networkType)));
  }
  BACnetNPDU& forwarded = packet->GetNPDU();
  // An APDU is attached here at once, but a network-layer message is not: it has to wait until the
  // NPCI has been measured.
  if (!BuildForwardedNpdu(context, forwarded) ||
      (!received.IsNetworkLayerMessage() && !packet->SetRelayedApdu(context.apdu))) {
    return discard(Log().Error(
        "Failed to build the forwarded NPDU for dnet=[%u]; discarding rather than delivering it locally", dnet));
  }
  RelayScHeaderOptions(context, egress, *packet);

  // At this point the NPDU holds addresses, hop count and flags but no network-layer message,
  // which is the state MeasureNpci needs.
  const size_t npciLength = MeasureNpci(forwarded);
  if (npciLength == 0) {
    return discard(Log().Error(
        "Failed to measure the NPCI of a routed NPDU for dnet=[%u]; discarding rather than delivering it locally",
        dnet));
  }
  // The limit depends on both the ingress and the egress port, so it can't be worked out once for
  // each port.
  const size_t limit = physicalRouter_.GetMaxRoutedNpduLength(context.ingress.port.portId, egress.portId);
  if (IsTooLongToRoute(received, npciLength, context.apdu.size(), limit)) return ForwardResult::tooLong;

  // Attached after the length check, so a message that is too long is never cloned.
  if (received.IsNetworkLayerMessage() && !AttachRelayedNetworkLayerMessage(received, forwarded)) {
    return discard(Log().Error(
        "Failed to copy the network layer message of type=[%u] for dnet=[%u]; discarding rather than delivering it "
        "locally",
        AsNumber(received.GetNetworkLayerMessageType()), dnet));
  }
  // A failed send counts as discarded and not as tooLong, since the length was no reason for it.
  if (SendOnPort(egress, *packet, mac)) return ForwardResult::sent;
  return discard(Log().Error("Failed to route an NPDU out portId=[%u] (networkType=[%u])", egress.portId,
                             AsNumber(egress.networkType)));
}

// Fills in source, destination, priority and the expecting-reply flag of an outgoing NPDU, and
// leaves the payload to the caller. The destination follows the route decision, not the received
// NPDU.
bool BACnetNetworkLayer::BuildForwardedNpdu(const RoutingContext& context, BACnetNPDU& forwarded) {
  const BACnetNPDU& received = context.npdu;
  const Ingress& ingress = context.ingress;
  // A source that is already there names the original sender and has to survive each hop. If
  // station 5 on network 10 sends without one, the first router adds SNET=10 and SADR=5, and later
  // routers keep that pair. With neither a source specifier nor a sender MAC, the NPDU goes on
  // without a source.
  if (received.HasSourceSpecifier()) {
    if (!forwarded.SetSource(received.GetSourceNetwork(), received.GetSourceAddress())) {
      return Log().Error("Failed to preserve the source address on the forwarded NPDU");
    }
  } else if (!ingress.senderMac.empty() && !forwarded.SetSource(ingress.port.networkNumber, ingress.senderMac.Get())) {
    return Log().Error("Failed to add the source address to the forwarded NPDU");
  }

  // On its last hop a message has no destination: it is a local one there.
  const RouteDecision& decision = context.decision;
  // The empty DADR makes it a broadcast on each network that it reaches. The hop count is the
  // decision's and not the received one.
  if (decision.action == RouteAction::globalBroadcast &&
      !forwarded.SetDestination(kGlobalBroadcastNetwork, {}, decision.hopCount)) {
    return Log().Error("Failed to set the global broadcast destination on the forwarded NPDU");
  }
  // The DADR is kept for the last router on the way, which uses it as the MAC on the final
  // network.
  if (decision.action == RouteAction::forwardToRouter &&
      !forwarded.SetDestination(decision.dnet, received.GetDestinationAddress(), decision.hopCount)) {
    return Log().Error("Failed to set the relay destination on the forwarded NPDU");
  }
  // Both values are the sender's and don't depend on the route, so they are copied whatever the
  // action is.
  forwarded.SetNetworkPriority(received.GetNetworkPriority());
  forwarded.SetExpectingReply(received.IsExpectingReply());
  return true;
}

// Where the message goes on the egress port; empty for a broadcast. Nothing, and a line on refusing to do `action`,
// when the DADR cannot be a MAC there.
std::optional<Octets> BACnetNetworkLayer::GetEgressMac(const RoutingContext& context, const BACnetRouterPort& egress,
                                                       const char* action, const LogSite& site) const {
  const uint16_t dnet = context.decision.dnet;
  // The next router's MAC is needed here, because the DADR belongs to a network further on and
  // means nothing on this link.
  if (context.decision.action == RouteAction::forwardToRouter) return physicalRouter_.GetNextHopMac(dnet);
  const Octets dadr = context.npdu.GetDestinationAddress();
  // A DADR that passes is used as the MAC itself. An empty result and no result differ: the first
  // is a broadcast and the second a refusal, so callers have to test the optional before they read
  // it.
  if (!IsDlenWrongForNetworkType(egress.networkType, dadr.size())) return dadr;
  site.Error(
      "Refusing to %s dnet=[%u]: DLEN=[%zu] is not a MAC on the egress datalink (networkType=[%u] expects [%zu])",
      action, dnet, dadr.size(), AsNumber(egress.networkType), GetMacLength(egress.networkType));
  return std::nullopt;
}

bool BACnetNetworkLayer::SendOnPort(const BACnetRouterPort& port, BACnetPacket& packet, Octets mac) {
  // Marked valid only here, when the callers have finished building the packet.
  packet.SetValid(true);
  return dataLinkLayer_->SendRoutedPacket(port.portId, port.networkType, packet, mac);
}

// Rejects (clause 6.6.3.5)

bool BACnetNetworkLayer::SendRejectMessageToNetwork(const Ingress& ingress, NetworkRejectReason reason,
                                                    const BACnetNPDU& rejected) {
  // Without a data link layer nothing can be sent, so this ends before the rate limit is asked.
  if (!dataLinkLayer_) return false;
  const uint16_t dnet = rejected.GetDestinationNetwork();
  const DataLinkType type = ingress.port.networkType;
  const Octets mac = ingress.GetSenderAddress();
  // An empty MAC means a broadcast to SendOnPort, so going on would send the reject to the whole
  // link instead of to one peer.
  if (mac.empty()) {
    return Log().Error(
        "Cannot send a RejectMessageToNetwork for dnet=[%u]: the rejected message carried no source MAC to answer",
        dnet);
  }
  // Counted by ingress port and reply address, so one busy source doesn't use up the rejects of
  // the others. The caller gets false, just as for a failed send.
  if (!AllowRejectToSource(ingress.port.portId, ingress.replyAddress.Get(), type)) {
    Log().Notice("Suppressing a RejectMessageToNetwork for dnet=[%u]: the per-source rate limit is exhausted", dnet);
    return false;
  }

  const auto packet = BACnetPacket::CreateForDataLinkType(type);
  if (!packet) {
    return Log().Error("Failed to create a packet for a RejectMessageToNetwork on networkType=[%u]", AsNumber(type));
  }
  // The reject names the network that could not be reached, which tells the source which of its
  // destinations failed.
  if (!AttachMessage<BACnetRejectMessageToNetwork>(packet->GetNPDU(), reason, dnet)) {
    return Log().Error("Out of memory creating a RejectMessageToNetwork for dnet=[%u]", dnet);
  }
  // The frame goes to the ingress peer in either case; only the NPDU destination differs. If a
  // message with SNET=30 came in through a router with MAC 7, the reject is addressed to network
  // 30 and sent to MAC 7, which passes it on. Without a source specifier the peer is itself the
  // source, and the NPDU needs no destination.
  if (HasUsableSourceAddress(rejected)) {
    if (!AddressToSourceOf(rejected, packet->GetNPDU())) {
      return Log().Error("Failed to address a RejectMessageToNetwork back to snet=[%u]", rejected.GetSourceNetwork());
    }
  } else if (rejected.HasSourceSpecifier()) {
    Log().Notice(
        "Rejected NPDU carries an unusable SNET=[%u]/SLEN=[%zu]; answering the ingress peer instead of routing the "
        "reject",
        rejected.GetSourceNetwork(), rejected.GetCarriedSourceLength());
  }
  if (SendOnPort(ingress.port, *packet, mac)) return true;
  return Log().Error("Failed to send a RejectMessageToNetwork for dnet=[%u] on networkType=[%u]", dnet, AsNumber(type));
}

// Another router's reject, on its way back to the source. Whatever goes wrong, it draws no reject of its own.
void BACnetNetworkLayer::RelayRejectMessageToNetwork(const RoutingContext& context) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetNetworkLayer::ProcessRejectMessageToNetwork">;
  const BACnetNPDU& received = context.npdu;
  const RouteDecision& decision = context.decision;
  const uint16_t dnet = received.GetDestinationNetwork();
  // Covers every decision that leads to no port, whatever its reason; the logged action tells them
  // apart.
  if (!decision.HasEgressPort()) {
    Here().Notice("Not relaying a RejectMessageToNetwork for dnet=[%u]: decision=[%u]", dnet,
                  AsNumber(decision.action));
    return;
  }
  // The pointer is used without a test, which relies on HasEgressPort being true only for a port
  // that exists.
  const BACnetRouterPort& egress = *FindRouterPort(decision.egressPortId);
  const auto mac = GetEgressMac(context, egress, "relay a RejectMessageToNetwork for", Here());
  const auto packet = BACnetPacket::CreateForDataLinkType(egress.networkType);
  // The optional is tested before its MAC is used below, where an empty value still stands for a
  // broadcast.
  if (!mac || !packet || !BuildRelayedReject(context, packet->GetNPDU())) return;

  RelayScHeaderOptions(context, egress, *packet);
  if (!SendOnPort(egress, *packet, *mac)) {
    Here().Error("Failed to relay a RejectMessageToNetwork out portId=[%u]", egress.portId);
  }
}

// Differs from BuildForwardedNpdu in that the message is attached at once, as no length is
// measured on this path, and that a source is required.
bool BACnetNetworkLayer::BuildRelayedReject(const RoutingContext& context, BACnetNPDU& relayed) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetNetworkLayer::ProcessRejectMessageToNetwork">;
  const BACnetNPDU& received = context.npdu;
  const uint16_t dnet = received.GetDestinationNetwork();
  if (!AttachRelayedNetworkLayerMessage(received, relayed)) {
    return Here().Error("Out of memory relaying a RejectMessageToNetwork for dnet=[%u]", dnet);
  }
  if (context.decision.action == RouteAction::forwardToRouter &&
      !relayed.SetDestination(dnet, received.GetDestinationAddress(), context.decision.hopCount)) {
    return Here().Error("Failed to address a relayed RejectMessageToNetwork toward dnet=[%u]", dnet);
  }
  const uint16_t ingressNetwork = context.ingress.port.networkNumber;
  // The source has to be that of the router that rejected, not of this one. Without a specifier it
  // is the ingress network and the sender's MAC; if SetSource refuses them the relay is given up,
  // with no reduced form sent.
  if (received.HasSourceSpecifier()) {
    if (!relayed.SetSource(received.GetSourceNetwork(), received.GetSourceAddress())) {
      return Here().Error("Failed to preserve the source of a relayed RejectMessageToNetwork for dnet=[%u]", dnet);
    }
  } else if (!relayed.SetSource(ingressNetwork, context.ingress.senderMac.Get())) {
    return Here().Error(
        "Cannot add SNET/SADR to a relayed RejectMessageToNetwork for dnet=[%u] from ingress network=[%u]", dnet,
        ingressNetwork);
  }
  // Only the priority is carried over; the expecting-reply flag stays as the new NPDU has it.
  relayed.SetNetworkPriority(received.GetNetworkPriority());
  return true;
}

}  // namespace QVRBACnetStack
