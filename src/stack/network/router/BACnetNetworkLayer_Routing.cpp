// What a router does with a received NPDU (clause 6.5.4).
#include "stack/database/ports/NetworkPortServices.h"
#include "stack/datalink/BACnetDataLinkLayer.h"
#include "stack/datalink/mstp/BACnetDataLinkMSTP.h"
#include "stack/datalink/sc/BACnetDataLinkSC.h"
#include "stack/network/BACnetNetworkLayer.h"
#include "stack/network/NpduHelpers.h"
#include "stack/network/proxy/DeviceAddressProxy.h"

namespace QVRBACnetStack {
namespace {

// Two of these concern one network only. A reject is relayed by its own handler, which first learns from it.
bool IsNeverRouted(const BACnetNPDU& npdu) {
  using enum NetworkMessageType;
  if (!npdu.IsNetworkLayerMessage()) return false;
  const NetworkMessageType type = npdu.GetNetworkLayerMessageType();
  // A message whose body is absent also ends here, so an NPDU that only claims to be a network
  // layer message is left to local handling and never forwarded.
  return !npdu.GetNetworkLayerMessage() || type == rejectMessageToNetwork || type == whatIsNetworkNumber ||
         type == networkNumberIs;
}

}  // namespace

// Finds the ingress port, decides the route, lets the address proxy act, and only then sends,
// rejects or searches. A result of local means that this node is to handle the NPDU itself, which
// can be in addition to having sent it on: a global broadcast is fanned out and still returned as
// local.
BACnetNetworkLayer::RoutingResult BACnetNetworkLayer::RouteIncomingNPDU(const BACnetPacket& incoming,
                                                                        const BACnetNetworkParameters& parameters,
                                                                        Octets apdu) {
  const BACnetNPDU& npdu = incoming.GetNPDU();
  if (!CanRoute() || IsNeverRouted(npdu)) return RoutingResult::local;
  const auto ingress = ResolveIngress(parameters);
  if (!ingress) return RouteWithoutIngressPort(npdu);

  const RouteDecision decision = DecideRoute(ingress->port.portId, npdu);
  // This has to come before the context reaches the proxy and the switch, where holdAndSearch
  // would hold the message and start a search. An APDU in the same situation does go on to that
  // search.
  if (npdu.IsNetworkLayerMessage() && decision.action == RouteAction::holdAndSearch && parameters.GetBroadcastFlag()) {
    Log().Notice(
        "Dropping a network layer message of type=[%u] for unreachable dnet=[%u]: a broadcast is neither searched for "
        "nor rejected",
        AsNumber(npdu.GetNetworkLayerMessageType()), decision.dnet);
    return RoutingResult::notRouted;
  }

  // The APDU is passed on only for application traffic; for a network layer message the context
  // carries an empty view instead.
  RoutingContext context{npdu, &incoming, decision, *ingress, npdu.IsNetworkLayerMessage() ? Octets{} : apdu};
  // The proxy sees the context before the decision is carried out and can overrule it: localOnly
  // and consumed both return before the switch, even if a usable egress port was found.
  addressProxy_->QueueSubordinateIAms(context);
  const DeviceAddressProxy::Result proxied = addressProxy_->ApplyDeviceAddressProxy(context);
  if (proxied == DeviceAddressProxy::Result::localOnly) return RoutingResult::local;
  if (proxied == DeviceAddressProxy::Result::consumed) return RoutingResult::consumed;

  switch (decision.action) {
    case RouteAction::local:
      return RoutingResult::local;
    case RouteAction::drop:
      return RoutingResult::notRouted;
    case RouteAction::deliverOnPort:
    case RouteAction::forwardToRouter:
      return RouteToEgressPort(context);
    case RouteAction::globalBroadcast:
      // The fan-out skips the ingress port, and the NPDU is then also handled here, since a global
      // broadcast is meant for this node too.
      FanOutGlobalBroadcast(context);
      return RoutingResult::local;
    case RouteAction::rejectBusy:
      Log().Notice("Rejecting an NPDU for dnet=[%u] with reason=[%u]", decision.dnet, AsNumber(decision.rejectReason));
      // The reject goes back through the ingress, towards the sender, and carries the reason that
      // came with the decision.
      SendRejectMessageToNetwork(*ingress, decision.rejectReason, npdu);
      return RoutingResult::consumed;
    case RouteAction::holdAndSearch:
      SearchForRoute(context);
      return RoutingResult::consumed;
  }
  // Every known action returns from within the switch, so only a value outside the enumeration
  // gets here. It is kept local rather than sent to a port that nobody chose.
  Log().Error("Routing decision=[%u] for dnet=[%u] is not a known action; not forwarding", AsNumber(decision.action),
              decision.dnet);
  return RoutingResult::local;
}

// Covers an NPDU whose port is unknown, for instance because two ports share its link type and no
// port ID was given. Application traffic, and messages not meant for a remote network, still count
// as local; a message for a remote network is dropped unless the virtual router is to deal with
// it.
BACnetNetworkLayer::RoutingResult BACnetNetworkLayer::RouteWithoutIngressPort(const BACnetNPDU& npdu) const {
  using Here = ReportsAs<"QVRBACnetStack::BACnetNetworkLayer::RouteIncomingNPDU">;
  if (!npdu.IsNetworkLayerMessage() || !IsForRemoteNetwork(npdu)) return RoutingResult::local;
  // The virtual router takes or rejects whatever is not for a router port's network.
  const uint16_t dnet = npdu.GetDestinationNetwork();
  // With the virtual router enabled and router ports on networks 10 and 20, a message for network
  // 500 stays local while one for network 20 is discarded below. While the node is not routing,
  // IsRouterPortNetwork is false for every network, so all of them stay local.
  if (IsVirtualRouterEnabled() && (IsVirtualNetwork(dnet) || !IsRouterPortNetwork(dnet))) return RoutingResult::local;
  Here().Notice(
      "Discarding a network layer message of type=[%u] for dnet=[%u]: its ingress router port cannot be resolved",
      AsNumber(npdu.GetNetworkLayerMessageType()), dnet);
  return RoutingResult::notRouted;
}

// Hosted virtual networks are ruled out first, as the physical router's table need not know them
// and would answer with a search. Pass isHopCountDecremented as true for an NPDU that has already
// been charged for this hop, or it is charged twice.
RouteDecision BACnetNetworkLayer::DecideRoute(uint8_t ingressPortId, const BACnetNPDU& npdu,
                                              bool isHopCountDecremented) const {
  const uint16_t dnet = npdu.GetDestinationNetwork();
  if (IsVirtualNetwork(dnet)) return {.action = RouteAction::local, .dnet = dnet};
  // An empty destination address means a broadcast on the remote network. With no route to that
  // network, the router drops such an NPDU instead of searching.
  return physicalRouter_.MakeRouteDecision({.ingressPortId = ingressPortId,
                                            .dnet = dnet,
                                            .hopCount = npdu.GetHopCount(),
                                            .isRemoteBroadcast = npdu.GetDestinationAddress().empty(),
                                            .isHopCountDecremented = isHopCountDecremented});
}

BACnetNetworkLayer::RoutingResult BACnetNetworkLayer::RouteToEgressPort(const RoutingContext& context) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetNetworkLayer::RouteIncomingNPDU">;
  // The dereference relies on the action being deliverOnPort or forwardToRouter, the two for which
  // MakeRouteDecision fills in the ID of a port it has just found. Do not call this for another
  // action.
  const BACnetRouterPort& egress = *FindRouterPort(context.decision.egressPortId);
  const auto mac = GetEgressMac(context, egress, "deliver", Here());
  // A missing MAC differs from an empty one: missing means that no address could be worked out,
  // and the sender is told so; empty means a broadcast on the egress network.
  if (!mac) {
    SendRejectMessageToNetwork(context.ingress, NetworkRejectReason::addressingError, context.npdu);
    return RoutingResult::consumed;
  }
  const bool isLastHop = context.decision.action == RouteAction::deliverOnPort;
  // A unicast to our own address on the egress network is handled here instead of being sent out
  // to ourselves. This applies to the last hop only, because otherwise the MAC is that of the next
  // router.
  if (isLastHop && !mac->empty() && ResolveOwnMacOnRouterPort(egress) == *mac) return RoutingResult::local;

  const ForwardResult result = ForwardNpduOutPort(context, egress, *mac);
  if (result == ForwardResult::tooLong) {
    SendRejectMessageToNetwork(context.ingress, NetworkRejectReason::messageTooLongToBeRouted, context.npdu);
  }
  // We stand on that network too, so its broadcasts are ours as well.
  const bool isAlsoForUs = result == ForwardResult::sent && isLastHop && mac->empty();
  // A broadcast for a network on port 2 is sent there and also returned as local. A unicast to a
  // station on it is consumed, and so is a broadcast that was too long and never went out.
  return isAlsoForUs ? RoutingResult::local : RoutingResult::consumed;
}

// Each port is tried on its own, so one that cannot carry the length is logged and passed over.
// Unlike RouteToEgressPort, no reject is sent, as the other ports may well have taken the
// broadcast.
void BACnetNetworkLayer::FanOutGlobalBroadcast(const RoutingContext& context) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetNetworkLayer::RouteIncomingNPDU">;
  const uint8_t ingressPortId = context.ingress.port.portId;
  for (const BACnetRouterPort& port : physicalRouter_.GetPorts()) {
    if (port.portId == ingressPortId || !port.IsEnabled()) continue;
    if (context.isProxyHandled && addressProxy_->IsProxiedNetwork(port.networkNumber)) continue;
    // If ports 2 and 3 lead to one link, a broadcast from port 1 goes out for port 2 and is
    // skipped for port 3. The ingress port is excluded from the check because nothing was sent for
    // it.
    if (IsDataLinkAlreadyAnnounced(port, ingressPortId)) {
      Here().Notice(
          "Skipping portId=[%u] in the broadcast fan-out: its networkType=[%u] data link instance has already been "
          "sent on",
          port.portId, AsNumber(port.networkType));
    } else if (ForwardNpduOutPort(context, port, {}) == ForwardResult::tooLong) {
      Here().Error("A global broadcast is too long for portId=[%u]; skipping that port and continuing the fan-out",
                   port.portId);
    }
  }
}

// Ports

std::optional<BACnetNetworkLayer::Ingress> BACnetNetworkLayer::ResolveIngress(
    const BACnetNetworkParameters& parameters) const {
  if (!IsRouting()) return std::nullopt;
  // An explicit port ID decides alone: if it is unknown, the link type is not tried. Without an ID
  // the type must belong to exactly one port, as FindPortByNetworkType returns null for several.
  const BACnetRouterPort* port = parameters.HasRouterPortId()
                                     ? FindRouterPort(parameters.GetRouterPortId())
                                     : physicalRouter_.FindPortByNetworkType(parameters.GetDataLinkType());
  if (!port) return std::nullopt;

  // A link may name the sender in the source address. Once an SNET is filled in, that is a MAC on another network.
  const bool linkNamesSender = !parameters.GetSourceAddress().empty() && parameters.GetSourceNetwork() == kLocalNetwork;
  // On BACnet/SC the reply address is taken from the relay address even when that is empty; other
  // links use it only if it is filled in and otherwise reply to the sender's MAC.
  const bool isRelayed = port->networkType == DataLinkType::sc || !parameters.GetRelayAddress().empty();
  Ingress ingress{*port, {}, {}};
  // For an NPDU that another router passed on, the source address names the original device on the
  // SNET, so the neighbour that sent the frame is taken from the connection string.
  ingress.senderMac.Assign(linkNamesSender ? parameters.GetSourceAddress() : parameters.GetConnectionString());
  ingress.replyAddress.Assign(isRelayed ? parameters.GetRelayAddress() : ingress.senderMac.Get());
  return ingress;
}

uint8_t BACnetNetworkLayer::ResolveParametersPortId(const BACnetNetworkParameters& parameters) const {
  const auto ingress = ResolveIngress(parameters);
  // Zero can stand for "no port" because AddPort refuses it as an ID.
  return ingress ? ingress->port.portId : 0;
}

bool BACnetNetworkLayer::IsRouterPortNetwork(uint16_t network) const {
  return IsRouting() && physicalRouter_.IsDirectlyConnectedNetwork(network);
}

bool BACnetNetworkLayer::HasEnabledPortOnNetwork(uint16_t network) const {
  const BACnetRouterPort* port = physicalRouter_.FindPortByNetworkNumber(network);
  return port && port->IsEnabled();
}

// Returns no value when the Network Port or its address cannot be found. Callers can therefore
// compare the result with a MAC directly, since an empty optional equals no address.
std::optional<DestinationAddress> BACnetNetworkLayer::ResolveOwnMacOnRouterPort(const BACnetRouterPort& port) const {
  BACnetDBDevice* device = GetDefaultDevice();
  const auto instance = device ? FindNetworkPortByNetworkNumber(*device, port.networkNumber) : std::nullopt;
  if (!instance) return std::nullopt;

  DestinationAddress mac;
  const BACnetDataLink* link = GetDataLinkOf(port);
  // A port without a data link gives a null pointer, which both casts pass on as null, so the
  // address is then read from the Network Port.
  if (const auto* scLink = dynamic_cast<const BACnetDataLinkSC*>(link)) {
    mac.Assign(scLink->GetVmac());
  } else if (const auto* mstpLink = dynamic_cast<const BACnetDataLinkMSTP*>(link)) {
    // If the host supplies no station address, mac stays empty and the result is no value; the
    // Network Port branch is not tried for an MS/TP link.
    if (const std::optional<uint8_t> station = mstpLink->ReadMacFromHost()) mac.Assign({&*station, kMstpMacLength});
  } else if (const auto octets = GetNetworkPortMacAddress(*device, *instance, *callbacks_)) {
    mac.Assign(*octets);
  }
  return mac.empty() ? std::nullopt : std::optional(mac);
}

const BACnetDataLink* BACnetNetworkLayer::GetDataLinkOf(const BACnetRouterPort& port) const {
  return dataLinkLayer_->FindDataLinkByRouterPortId(port.networkType, port.portId);
}

// Two ports may lead to one data link, which is to carry each broadcast once: for the first of them.
bool BACnetNetworkLayer::IsDataLinkAlreadyAnnounced(const BACnetRouterPort& port,
                                                    std::optional<uint8_t> excludedPortId) const {
  const BACnetDataLink* link = GetDataLinkOf(port);
  if (!link) return false;
  for (const BACnetRouterPort& earlier : physicalRouter_.GetPorts()) {
    // Stopping at the port itself makes the first port on a link the one that sends. GetPorts must
    // therefore keep the same order throughout a fan-out.
    if (earlier.portId == port.portId) break;
    if (earlier.IsEnabled() && earlier.portId != excludedPortId && GetDataLinkOf(earlier) == link) return true;
  }
  return false;
}

}  // namespace QVRBACnetStack
