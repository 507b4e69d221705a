// The ports, and the route decision.
#include "stack/network/router/BACnetPhysicalRouter.h"

#include <algorithm>

namespace QVRBACnetStack {
namespace {

// Table 6-1: the longest NPDU of BACnet/SC, and the one that every data link carries.
constexpr size_t kMaxScNpduLength = 61327;
constexpr size_t kSmallestMaxNpduLength = 228;

// Returns the first match, as a pointer into the router's own array. It must not be kept across a
// change to the ports or routes, which can move or overwrite the record.
template <class Record, class Member, class Value>
const Record* FindBy(std::span<const Record> records, Member member, Value value) {
  const auto found = std::ranges::find(records, value, member);
  return found == records.end() ? nullptr : &*found;
}

}  // namespace

bool BACnetPhysicalRouter::AddPort(uint8_t portId, uint16_t network, DataLinkType type) {
  // In a routing-table update, port ID 0 means "purge".
  if (portId == 0 || FindPort(portId)) {
    return Log().Error("Cannot add router port=[%u]: the ID is reserved or in use", portId);
  }
  if (!IsNetworkNumber(network) || IsDirectlyConnectedNetwork(network)) {
    return Log().Error("Cannot add router port=[%u]: network=[%u] is reserved or in use", portId, network);
  }
  if (portCount_ == kMaxPorts) return Log().Error("Cannot add router port=[%u]: all %u are in use", portId, kMaxPorts);

  ports_[portCount_++] = {portId, network, type};
  // If the route cannot be stored, lowering the count takes the port out again: GetPorts only
  // shows the first portCount_ records, and the next AddPort overwrites the leftover.
  if (!StoreRoute(network, portId, /*learned=*/false)) {
    --portCount_;
    return false;
  }
  // A port added while routing is off raises nothing here; SetRoutingEnabled does so when routing
  // is switched on.
  announcementPending_ |= routingEnabled_;
  return true;
}

void BACnetPhysicalRouter::SetRoutingEnabled(bool enabled) {
  // The old state has to be read before it is overwritten. Only the change from off to on asks for
  // an announcement, and enabling twice does not repeat it.
  announcementPending_ |= enabled && !routingEnabled_;
  routingEnabled_ = enabled;
}

const BACnetRouterPort* BACnetPhysicalRouter::FindPort(uint8_t portId) const {
  return FindBy(GetPorts(), &BACnetRouterPort::portId, portId);
}

const BACnetRouterPort* BACnetPhysicalRouter::FindPortByNetworkNumber(uint16_t network) const {
  return FindBy(GetPorts(), &BACnetRouterPort::networkNumber, network);
}

// Guessing between two ports of one type could attribute an NPDU to the wrong network, so several
// matches give null just as none does, but with an error in the log.
const BACnetRouterPort* BACnetPhysicalRouter::FindPortByNetworkType(DataLinkType type) const {
  const auto count = static_cast<unsigned>(std::ranges::count(GetPorts(), type, &BACnetRouterPort::networkType));
  if (count > 1) {
    return Log().Error(
        "Cannot attribute an incoming NPDU: [%u] routed ports share networkType=[%u]. An explicit ingress port id is "
        "needed to route between two ports of the same type.",
        count, static_cast<unsigned>(type));
  }
  return FindBy(GetPorts(), &BACnetRouterPort::networkType, type);
}

const BACnetRouterRoute* BACnetPhysicalRouter::FindRoute(uint16_t dnet) const {
  return FindBy(GetRoutes(), &BACnetRouterRoute::dnet, dnet);
}

bool BACnetPhysicalRouter::IsPortEnabled(uint8_t portId) const {
  const BACnetRouterPort* port = FindPort(portId);
  return port && port->IsEnabled();
}

bool BACnetPhysicalRouter::IsBACnetSCPort(uint8_t portId) const {
  const BACnetRouterPort* port = FindPort(portId);
  return port && port->networkType == DataLinkType::sc;
}

bool BACnetPhysicalRouter::AreBothBACnetSCPorts(uint8_t first, uint8_t second) const {
  return IsBACnetSCPort(first) && IsBACnetSCPort(second);
}

// The limit depends on both ends: two SC ports allow 61327 octets, two ports of other known types
// kMaxRoutedNpduLength, and an unknown port or type on either side brings it down to 228.
size_t BACnetPhysicalRouter::GetMaxRoutedNpduLength(uint8_t ingressPortId, uint8_t egressPortId) const {
  if (AreBothBACnetSCPorts(ingressPortId, egressPortId)) return kMaxScNpduLength;
  const auto isOfKnownType = [this](uint8_t portId) {
    const BACnetRouterPort* port = FindPort(portId);
    // Relies on the order of the DataLinkType enumerators: a type placed after ipv6 is treated as
    // unknown and gets the smallest limit.
    return port && port->networkType <= DataLinkType::ipv6;
  };
  return isOfKnownType(ingressPortId) && isOfKnownType(egressPortId) ? kMaxRoutedNpduLength : kSmallestMaxNpduLength;
}

// Reasons are separate bits. With two set, clearing one leaves the port disabled and has no
// further effect; clearing the second enables it and asks for a new announcement. Setting a reason
// again changes nothing.
bool BACnetPhysicalRouter::SetPortDisableReason(uint8_t portId, PortDisableReason reason, bool set) {
  BACnetRouterPort* port = FindMutablePort(portId);
  if (!port) return false;
  const bool wasEnabled = port->IsEnabled();
  const auto bit = static_cast<uint8_t>(reason);
  port->disableReasons = set ? port->disableReasons | bit : port->disableReasons & ~bit;

  // Held messages are dropped only when the port goes from enabled to disabled, which is why the
  // earlier state was noted before the bits changed.
  if (wasEnabled && !port->IsEnabled()) DropHeldMessagesOnPort(portId);
  if (!wasEnabled && port->IsEnabled()) announcementPending_ = true;
  return true;
}

bool BACnetPhysicalRouter::CheckPortMove(uint16_t oldNetwork, uint16_t newNetwork, const LogSite& site) const {
  if (!IsDirectlyConnectedNetwork(oldNetwork)) return false;
  // An unchanged number has to be accepted before the checks below, as the port's own network
  // would otherwise count as already in use.
  if (newNetwork == oldNetwork) return true;
  if (!IsNetworkNumber(newNetwork)) {
    return site.Error("Router port for network=[%u] cannot move to reserved network number=[%u]", oldNetwork,
                      newNetwork);
  }
  if (IsDirectlyConnectedNetwork(newNetwork)) {
    return site.Error("Router port for network=[%u] cannot move to network=[%u]: another router port serves it",
                      oldNetwork, newNetwork);
  }
  if (IsOperatorRoute(newNetwork)) {
    return site.Error("Router port for network=[%u] cannot move to network=[%u]: it is an operator route", oldNetwork,
                      newNetwork);
  }
  return true;
}

bool BACnetPhysicalRouter::UpdatePortNetworkNumber(uint16_t oldNetwork, uint16_t newNetwork) {
  if (!CheckPortMove(oldNetwork, newNetwork)) return false;
  if (newNetwork == oldNetwork) return true;

  // After CheckPortMove, any route still held for the new number is neither direct nor an
  // operator's. It must go before the port's own route takes that number, or the table would hold
  // two routes for one network.
  RemoveRoute(newNetwork);
  FindMutablePort(FindPortByNetworkNumber(oldNetwork)->portId)->networkNumber = newNetwork;
  // The route is still filed under the old number although the port has already moved, so it is
  // looked up by that number and then renamed.
  BACnetRouterRoute* route = FindMutableRoute(oldNetwork);
  if (route && route->directlyConnected) route->dnet = newNetwork;
  announcementPending_ = true;
  return true;
}

// Clause 6.5.4.
RouteDecision BACnetPhysicalRouter::MakeRouteDecision(const RouteQuery& query) const {
  using enum RouteAction;
  if (query.dnet == kLocalNetwork || !IsRouting()) return {};

  // Takes one hop: 255 becomes 254 and 1 becomes 0. A count of 0 stays 0, since subtracting would
  // wrap to 255 and give the NPDU a new life.
  const uint8_t hopCount = query.hopCount - (query.isHopCountDecremented || query.hopCount == 0 ? 0 : 1);
  const auto decide = [&](RouteAction action, uint8_t egressPortId = 0, NetworkRejectReason reason = {}) {
    return RouteDecision{action, egressPortId, hopCount, reason, query.dnet};
  };
  if (query.dnet == kGlobalBroadcastNetwork) return decide(hopCount != 0 ? globalBroadcast : drop);
  const BACnetRouterPort* ingress = FindPort(query.ingressPortId);
  // The sender is already on the destination network, so there is nothing to forward.
  if (ingress && ingress->networkNumber == query.dnet) return decide(local);

  const BACnetRouterPort* egress = GetRoutePort(query.dnet);
  // GetRoutePort is also null when the route's port is disabled, so a known network behind such a
  // port is searched for like an unknown one.
  if (!egress) {
    if (query.isRemoteBroadcast || hopCount == 0) return decide(drop);
    return decide(holdAndSearch, 0, NetworkRejectReason::notConnectedToDNET);
  }
  // The route leads back to where the NPDU came from; sending it there could make it circle
  // between routers.
  if (egress == ingress) return decide(drop);
  // FindRoute cannot be null here, because GetRoutePort has just found a route for this network.
  if (FindRoute(query.dnet)->busySince) return decide(rejectBusy, 0, NetworkRejectReason::routerBusy);
  // Delivery on a connected network needs no hops left, but another router does. An NPDU that
  // arrives with a count of 1 is delivered on a direct network and dropped if it would have to be
  // forwarded.
  if (IsDirectlyConnectedNetwork(query.dnet)) return decide(deliverOnPort, egress->portId);
  return hopCount != 0 ? decide(forwardToRouter, egress->portId) : decide(drop);
}

bool BACnetPhysicalRouter::AllowAnswerToSource(uint8_t portId, Octets address, size_t comparedLength, RouterTime now) {
  // An address that is empty or longer than an IPv6 MAC is refused before the limiter is asked, so
  // it uses up no token.
  if (address.empty() || address.size() > kIpv6MacLength) return false;
  return answerLimiter_.Allow(portId, address, comparedLength, now.second, now.tick, !now.hasClock);
}

}  // namespace QVRBACnetStack
