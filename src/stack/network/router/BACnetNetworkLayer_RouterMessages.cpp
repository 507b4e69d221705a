// The network-layer messages that only a router acts on (clause 6.6.3).
#include "stack/encoding/Allocation.h"
#include "stack/network/BACnetNetworkLayer.h"
#include "stack/network/NpduHelpers.h"
#include "stack/network/messages/FixedMessages.h"
#include "stack/network/messages/NetworkListMessages.h"

namespace QVRBACnetStack {
namespace {

// Gives a view of the message's list and not a copy, so it must not outlive the message. Five
// networks with a limit of 3 give the first three, and a shorter list is given whole.
std::span<const uint16_t> FirstNetworks(const BACnetNetworkListMessage& message, size_t limit) {
  return std::span(message.GetNetworkNumbers()).first(std::min(message.GetNetworkNumberCount(), limit));
}

void LogIgnoredMessage(const BACnetNPDU& npdu, const LogSite& site) {
  using enum NetworkMessageType;
  const NetworkMessageType type = npdu.GetNetworkLayerMessageType();
  // The named types have to be tested before the range below, as they too lie under
  // firstProprietary and would be logged as unknown.
  if (type == iCouldBeRouterToNetwork) {
    site.Notice(
        "Received ICouldBeRouterToNetwork, current implementation does not handle this type of network message, "
        "ignore");
  } else if (type == initializeRoutingTableAck) {
    site.Named("QVRBACnetStack::BACnetNetworkLayer::ProcessInitializeRoutingTableAck")
        .Notice(
            "Received InitializeRoutingTableAck, current implementation does not handle this type of network message, "
            "ignore");
  } else if (type == establishConnectionToNetwork || type == disconnectConnectionToNetwork) {
    site.Notice("Received network layer message type=[%u] (establish/disconnect connection), not implemented, ignore",
                AsNumber(type));
  } else if (type < firstProprietary) {
    site.Notice("Discarding an unknown network layer message of type=[%u] for dnet=[%u]", AsNumber(type),
                npdu.GetDestinationNetwork());
  } else {
    site.Notice("Ignoring network layer message type=[%u]: not handled by this device", AsNumber(type));
  }
}

}  // namespace

// Sends each message type to its handler. A result of proceed means that outgoing holds an answer
// to send; the types that only change routes or are ignored end as handled.
ReceiveResult BACnetNetworkLayer::ProcessRouterMessage(const BACnetPacket& incoming,
                                                       const BACnetNetworkParameters& parameters,
                                                       BACnetPacket& outgoing, const LogSite& site) {
  using enum NetworkMessageType;
  const BACnetNPDU& npdu = incoming.GetNPDU();
  switch (const NetworkMessageType type = npdu.GetNetworkLayerMessageType()) {
    case whoIsRouterToNetwork:
      return ProcessWhoIsRouterToNetwork(npdu, parameters, outgoing);
    case initializeRoutingTable:
      return ProcessInitializeRoutingTable(npdu, parameters, outgoing);
    case iAmRouterToNetwork:
      ProcessIAmRouterToNetwork(npdu, parameters);
      break;
    case rejectMessageToNetwork:
      // Gets the whole packet and not just the NPDU, because a relayed reject carries the incoming
      // packet in its routing context.
      ProcessRejectMessageToNetwork(incoming, parameters);
      break;
    case routerBusyToNetwork:
    case routerAvailableToNetwork:
      ProcessRouterBusyOrAvailableToNetwork(npdu, parameters, type == routerBusyToNetwork);
      break;
    default:
      LogIgnoredMessage(npdu, site);
  }
  return ReceiveResult::handled;
}

ReceiveResult BACnetNetworkLayer::ProcessWhoIsRouterToNetwork(const BACnetNPDU& npdu,
                                                              const BACnetNetworkParameters& parameters,
                                                              BACnetPacket& outgoing) {
  const auto* request = npdu.GetNetworkLayerMessageAs<BACnetWhoIsRouterToNetwork>();
  if (!request) return Fail(Log().Error("whoIsRouterToNetwork message does not exist"));
  if (!PrepareAnswer(parameters, outgoing)) return ReceiveResult::failed;

  std::vector<uint16_t> networks;
  // Building the lists allocates, so all of it runs inside TryAllocate. For a single unknown
  // network this step also sends the onward search.
  const bool isListed = TryAllocate([&] {
    // A request without a number asks for all networks. If the ingress port can't be resolved,
    // only the virtual ones are listed.
    if (const auto network = request->GetNetworkNumber()) {
      if (AnswersForNetwork(npdu, parameters, *network)) networks.push_back(*network);
    } else {
      const auto ingress = ResolveIngress(parameters);
      networks = ingress ? GetNetworksToAdvertise(ingress->port) : CollectVirtualNetworkNumbers();
    }
  });
  if (!isListed) return Fail(Log().Error("Not enough memory to create iAmRouterToNetwork"));
  // Silence is the answer when we have nothing to offer, and the request still counts as handled.
  if (networks.empty()) return ReceiveResult::handled;

  auto* answer = AttachMessage<BACnetIAmRouterToNetwork>(outgoing.GetNPDU());
  if (!answer || !answer->AddNetworkNumbers(networks)) {
    return Fail(Log().Error("Not enough memory to create iAmRouterToNetwork"));
  }
  // Comes last, when the answer has its full list; the failures above return before it.
  outgoing.SetValid(true);
  return ReceiveResult::proceed;
}

// Whether we are the requester's way to the network. For one that we do not know, the question is passed on.
bool BACnetNetworkLayer::AnswersForNetwork(const BACnetNPDU& npdu, const BACnetNetworkParameters& parameters,
                                           uint16_t network) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetNetworkLayer::ProcessWhoIsRouterToNetwork">;
  if (!IsNetworkNumber(network)) {
    Here().Notice("Ignoring a Who-Is-Router-To-Network for network=[%u], which no router serves", network);
    return false;
  }
  // Tested before the ingress port is resolved, so a virtual network is answered for even when no
  // router port matches.
  if (IsVirtualNetwork(network)) return true;
  const auto ingress = ResolveIngress(parameters);
  if (!ingress) return false;
  const BACnetRouterPort* egress = physicalRouter_.GetRoutePort(network);
  // The search doesn't change the answer to this request, which stays false. A route learned from
  // it serves later requests.
  if (!egress) SearchOnwardForWhoIsRouterToNetwork(npdu, *ingress, network);
  // We are no way to a network that lies on the requester's own side. If network 30 is reached
  // through port 2, a request on port 1 is answered and one on port 2 is not.
  return egress && egress->portId != ingress->port.portId;
}

// The virtual networks, then those behind the other ports.
std::vector<uint16_t> BACnetNetworkLayer::GetNetworksToAdvertise(const BACnetRouterPort& port) const {
  // This can run out of memory, so it has to be called inside TryAllocate, as the Who-Is handler
  // does.
  std::vector<uint16_t> networks = CollectVirtualNetworkNumbers();
  for (const uint16_t network : physicalRouter_.GetReachableNetworks(port.portId)) {
    // The virtual networks are in the list already, and one that is also reachable through a port
    // would appear twice.
    if (!IsVirtualNetwork(network)) networks.push_back(network);
  }
  return networks;
}

// No other router speaks for a network that is our own.
std::vector<uint16_t> BACnetNetworkLayer::WithoutOwnNetworks(std::span<const uint16_t> networks) const {
  std::vector<uint16_t> others;
  for (const uint16_t network : networks) {
    // Also drops values that are not network numbers, so they are not spread any further. The
    // result can be empty even when the input was not, which callers have to tell apart.
    if (IsNetworkNumber(network) && !IsRouterPortNetwork(network) && !IsVirtualNetwork(network)) {
      others.push_back(network);
    }
  }
  return others;
}

// Learns a route for each listed network, releases what was held for it, and then tells the other
// ports. The sender's reply address becomes the next hop.
void BACnetNetworkLayer::ProcessIAmRouterToNetwork(const BACnetNPDU& npdu, const BACnetNetworkParameters& parameters) {
  const auto ingress = ResolveIngress(parameters);
  const auto* message = npdu.GetNetworkLayerMessageAs<BACnetIAmRouterToNetwork>();
  if (!ingress || !message) return;

  const uint8_t portId = ingress->port.portId;
  // Everything below works on this shortened list, so networks beyond the limit are neither
  // learned nor passed on.
  const auto networks = FirstNetworks(*message, MAX_ROUTER_NETWORK_NUMBERS_PER_MESSAGE);
  if (message->GetNetworkNumberCount() > networks.size()) {
    Log().Error(
        "An IAmRouterToNetwork on portId=[%u] listed [%zu] networks; only the first [%zu] are learned "
        "(MAX_ROUTER_NETWORK_NUMBERS_PER_MESSAGE). The remainder will not be routable through this router.",
        portId, message->GetNetworkNumberCount(), networks.size());
  }

  // Read once, so that all routes from one message carry the same time.
  const RouterTime now = Now();
  for (const uint16_t network : networks) {
    if (IsVirtualNetwork(network)) {
      Log().Notice(
          "Ignoring dnet=[%u] in an IAmRouterToNetwork on portId=[%u]: it is one of this device's virtual networks",
          network, portId);
    } else if (physicalRouter_.LearnRouteFromNetwork(network, portId, ingress->replyAddress.Get(), now)) {
      Log().Notice("Learned dnet=[%u] via portId=[%u] from an IAmRouterToNetwork", network, portId);
      // Has to follow the learning, because each release decides its route again and would find
      // none before it.
      ReleaseHeldMessagesForNetwork(network);
    }
  }
  std::vector<uint16_t> others;
  // A failure here stops only the rebroadcast; the routes above stay learned and the held messages
  // have gone out.
  if (!TryAllocate([&] { others = WithoutOwnNetworks(networks); })) {
    Log().Error("Out of memory");
    return;
  }
  // Passed on whether or not a route was newly learned, but not when only our own networks were
  // listed.
  if (!others.empty()) RebroadcastRouterMessage(ingress->port, NetworkMessageType::iAmRouterToNetwork, others);
}

void BACnetNetworkLayer::ProcessRouterBusyOrAvailableToNetwork(const BACnetNPDU& npdu,
                                                               const BACnetNetworkParameters& parameters, bool busy) {
  const auto ingress = ResolveIngress(parameters);
  // Read as the common list type, so that one handler serves both messages; busy tells which of
  // them came.
  const auto* message = npdu.GetNetworkLayerMessageAs<BACnetNetworkListMessage>();
  if (!ingress || !message) return;

  const RouterTime now = Now();
  const auto networks = FirstNetworks(*message, MAX_ROUTER_NETWORK_NUMBERS_PER_MESSAGE);
  // An empty list applies to all learned routes through this port, and the loop after it then does
  // nothing.
  if (networks.empty()) physicalRouter_.SetLearnedRoutesBusyOnPort(ingress->port.portId, busy, now);
  for (const uint16_t network : networks) physicalRouter_.SetLearnedRouteBusy(network, ingress->port.portId, busy, now);

  // An empty list means every network, so a list must not become one.
  std::vector<uint16_t> others;
  if (!TryAllocate([&] { others = WithoutOwnNetworks(networks); })) {
    Log().Error("Out of memory");
    return;
  }
  // A list that held only our own networks leaves others empty while networks is not, and nothing
  // is sent. A list that came in empty is sent on empty.
  if (networks.empty() || !others.empty()) RebroadcastRouterMessage(ingress->port, message->GetMessageType(), others);
}

// Applies the reject to our own routes first and then relays it if it is addressed further on.
void BACnetNetworkLayer::ProcessRejectMessageToNetwork(const BACnetPacket& incoming,
                                                       const BACnetNetworkParameters& parameters) {
  const BACnetNPDU& npdu = incoming.GetNPDU();
  const auto ingress = ResolveIngress(parameters);
  const auto* reject = npdu.GetNetworkLayerMessageAs<BACnetRejectMessageToNetwork>();
  if (!ingress || !reject) return;

  const uint8_t portId = ingress->port.portId;
  const uint16_t network = reject->GetNetworkNumber();
  // The port is passed along in both cases, so a reject affects only a learned route through the
  // port it came in on. A busy route is kept, while a lost connection removes it. Other reasons
  // leave the routes alone.
  if (reject->GetRejectionReason() == NetworkRejectReason::routerBusy) {
    physicalRouter_.SetLearnedRouteBusy(network, portId, /*busy=*/true, Now());
  } else if (reject->GetRejectionReason() == NetworkRejectReason::notConnectedToDNET &&
             physicalRouter_.ForgetLearnedRoute(network, portId)) {
    Log().Notice("Forgot the learned route to dnet=[%u] after a RejectMessageToNetwork with reason 1", network);
  }
  // Without a destination the reject was meant for this device and ends here.
  if (npdu.HasDestinationSpecifier() && CanRoute()) {
    // Decided after the changes above, so the relay uses the current routes. The APDU is empty
    // because a reject is a network-layer message.
    RelayRejectMessageToNetwork({npdu, &incoming, DecideRoute(portId, npdu), *ingress, {}});
  }
}

}  // namespace QVRBACnetStack
