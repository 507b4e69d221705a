// The route table.
#include <algorithm>

#include "stack/network/messages/BACnetRoutingTableEntry.h"
#include "stack/network/router/BACnetPhysicalRouter.h"

namespace QVRBACnetStack {
namespace {

// What peers advertise leaves room for every directly connected network, and one port cannot crowd out the others.
constexpr size_t kMaxLearnedRoutes = BACnetPhysicalRouter::MAX_ROUTER_ROUTES - BACnetPhysicalRouter::kMaxPorts;
constexpr size_t kMaxLearnedRoutesPerPort = 16;

constexpr RouterTimeout kBusyTimeout{.seconds = 30, .tickSpan = 60};  // clause 6.6.3.6
constexpr RouterTimeout kNextHopTimeout{.seconds = 1800, .tickSpan = 3600};

constexpr uint8_t kPurgePortId = 0;

void SetBusy(BACnetRouterRoute& route, bool busy, RouterTime now) {
  route.busySince = busy ? std::optional(now) : std::nullopt;
}

}  // namespace

// Reading

bool BACnetPhysicalRouter::IsOperatorRoute(uint16_t dnet) const {
  const BACnetRouterRoute* route = FindRoute(dnet);
  return route && !route->learned;
}

const BACnetRouterPort* BACnetPhysicalRouter::GetRoutePort(uint16_t dnet) const {
  const BACnetRouterRoute* route = FindRoute(dnet);
  return route && IsPortEnabled(route->portId) ? FindPort(route->portId) : nullptr;
}

Octets BACnetPhysicalRouter::GetNextHopMac(uint16_t dnet) const {
  const BACnetRouterRoute* route = FindRoute(dnet);
  return route ? route->nextHopMac.Get() : Octets{};
}

std::vector<uint16_t> BACnetPhysicalRouter::GetReachableNetworks(std::optional<uint8_t> excludedPortId) const {
  std::vector<uint16_t> networks;
  for (const BACnetRouterRoute& route : GetRoutes()) {
    if (route.portId != excludedPortId && IsPortEnabled(route.portId)) networks.push_back(route.dnet);
  }
  return networks;
}

void BACnetPhysicalRouter::AppendRoutingStateSignature(std::vector<uint8_t>& signature) const {
  const auto append = [&](auto... values) { (signature.push_back(static_cast<uint8_t>(values)), ...); };
  append(portCount_);
  for (const BACnetRouterPort& port : GetPorts()) {
    append(port.portId, port.networkNumber >> 8, port.networkNumber, port.IsEnabled());
  }
  append(routeCount_);
  for (const BACnetRouterRoute& route : GetRoutes()) {
    append(route.dnet >> 8, route.dnet, route.portId, route.directlyConnected, route.busySince.has_value());
    append(route.nextHopMac.size());
    for (const uint8_t octet : route.nextHopMac.Get()) append(octet);
  }
}

// Storing

bool BACnetPhysicalRouter::StoreRoute(uint16_t dnet, uint8_t portId, bool learned, Octets nextHopMac, RouterTime now) {
  const BACnetRouterPort* port = FindPort(portId);
  if (!port) return Log().Error("Cannot learn dnet=[%u]: router port=[%u] does not exist", dnet, portId);

  BACnetRouterRoute route{.dnet = dnet, .portId = portId, .directlyConnected = port->networkNumber == dnet};
  route.learned = learned && !route.directlyConnected;
  if (!route.directlyConnected && !route.nextHopMac.Assign(nextHopMac)) {
    Log().Error("Ignoring a [%zu] octet next-hop address for dnet=[%u]: BACNET_NPDU_MAX_DLEN is [%u]",
                nextHopMac.size(), dnet, BACNET_NPDU_MAX_DLEN);
  }

  BACnetRouterRoute* existing = FindMutableRoute(dnet);
  if (!existing && routeCount_ == MAX_ROUTER_ROUTES) {
    return Log().Error("Cannot learn dnet=[%u]: MAX_ROUTER_ROUTES=[%u] reached", dnet, MAX_ROUTER_ROUTES);
  }
  if (existing && existing->directlyConnected && !route.directlyConnected) return false;
  if (existing && learned && !existing->learned && !existing->directlyConnected) {
    Log().Notice(
        "Ignoring an advertisement for dnet=[%u] from portId=[%u]: that route was configured by the operator through "
        "portId=[%u]",
        dnet, portId, existing->portId);
    return false;
  }

  if (route.learned) {
    route.refreshStamp = ++refreshCounter_;
    route.refreshedAt = now;
    // A router that advertises itself again has not said that it is available.
    if (existing && existing->portId == portId) route.busySince = existing->busySince;
  }
  (existing ? *existing : routes_[routeCount_++]) = route;
  return true;
}

bool BACnetPhysicalRouter::RemoveRoute(uint16_t dnet) {
  const auto routes = MutableRoutes();
  const auto kept =
      std::remove_if(routes.begin(), routes.end(), [dnet](const auto& route) { return route.dnet == dnet; });
  const auto removed = static_cast<size_t>(routes.end() - kept);
  routeCount_ -= removed;
  return removed > 0;
}

bool BACnetPhysicalRouter::ApplyRoutingTableUpdate(std::span<const BACnetRoutingTableEntry> entries) {
  for (size_t index = 0; index < entries.size(); ++index) {
    const uint16_t dnet = entries[index].GetConnectedDnet();
    const uint8_t portId = entries[index].GetPortId();
    if (!IsNetworkNumber(dnet)) {
      return Log().Error(
          "Initialize-Routing-Table update refused: entry [%zu] names DNET [%u], which is not a network number", index,
          dnet);
    }
    if (portId != kPurgePortId && !FindPort(portId)) {
      return Log().Error(
          "Initialize-Routing-Table update refused: entry [%zu] names Port ID [%u], which is not a configured router "
          "port",
          index, portId);
    }
  }

  for (size_t index = 0; index < entries.size(); ++index) {
    const uint16_t dnet = entries[index].GetConnectedDnet();
    const uint8_t portId = entries[index].GetPortId();
    const unsigned removed = RemoveRoute(dnet) ? 1 : 0;
    announcementPending_ = true;
    if (portId == kPurgePortId) {
      Log().Notice("Initialize-Routing-Table update: purged [%u] route(s) to DNET [%u]", removed, dnet);
    } else if (StoreRoute(dnet, portId, /*learned=*/false)) {
      Log().Notice("Initialize-Routing-Table update: DNET [%u] is now reached through Port ID [%u]", dnet, portId);
    } else {
      return Log().Error(
          "Initialize-Routing-Table update stopped at entry [%zu]: DNET [%u] through Port ID [%u] could not be stored",
          index, dnet, portId);
    }
  }
  return true;
}

// Learning

bool BACnetPhysicalRouter::LearnRouteFromNetwork(uint16_t dnet, uint8_t portId, Octets nextHopMac, RouterTime now) {
  const BACnetRouterPort* port = FindPort(portId);
  if (!IsNetworkNumber(dnet) || !port) return false;
  const BACnetRouterRoute* existing = FindRoute(dnet);
  const bool needsNoRoom =
      existing && (!existing->learned || existing->portId == portId || port->networkNumber == dnet);
  if (!needsNoRoom && !MakeRoomForLearnedRoute(dnet, portId)) return false;
  return StoreRoute(dnet, portId, /*learned=*/true, nextHopMac, now);
}

bool BACnetPhysicalRouter::MakeRoomForLearnedRoute(uint16_t dnet, uint8_t portId) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetPhysicalRouter::LearnRouteFromNetwork">;
  const bool isPortFull = CountLearnedRoutes(portId) >= kMaxLearnedRoutesPerPort;
  const bool isBudgetFull = !FindRoute(dnet) && CountLearnedRoutes() >= kMaxLearnedRoutes;
  if (!isPortFull && !isBudgetFull) return true;

  const BACnetRouterRoute* victim =
      FindStalestLearnedRoute(isPortFull ? portId : FindPortWithMostLearnedRoutes(portId));
  if (!victim) {
    Here().Notice(
        "Cannot learn dnet=[%u] on portId=[%u]: the learned-route budget is full and nothing in it was learned from "
        "the network",
        dnet, portId);
    return false;
  }
  Here().Notice(
      "Evicting the least recently refreshed learned route dnet=[%u] on portId=[%u] to make room for dnet=[%u] on "
      "portId=[%u]",
      victim->dnet, victim->portId, dnet, portId);
  return RemoveRoute(victim->dnet);
}

size_t BACnetPhysicalRouter::CountLearnedRoutes(std::optional<uint8_t> portId) const {
  return std::ranges::count_if(GetRoutes(), [&](const BACnetRouterRoute& route) {
    return route.learned && (!portId || route.portId == portId);
  });
}

uint8_t BACnetPhysicalRouter::FindPortWithMostLearnedRoutes(uint8_t preferredPortId) const {
  uint8_t fullest = preferredPortId;
  for (const BACnetRouterPort& port : GetPorts()) {
    if (CountLearnedRoutes(port.portId) > CountLearnedRoutes(fullest)) fullest = port.portId;
  }
  return fullest;
}

const BACnetRouterRoute* BACnetPhysicalRouter::FindStalestLearnedRoute(uint8_t portId) const {
  const BACnetRouterRoute* stalest = nullptr;
  for (const BACnetRouterRoute& route : GetRoutes()) {
    if (!route.learned || route.portId != portId) continue;
    if (!stalest || route.refreshStamp < stalest->refreshStamp) stalest = &route;
  }
  return stalest;
}

bool BACnetPhysicalRouter::ForgetLearnedRoute(uint16_t dnet, uint8_t portId) {
  const BACnetRouterRoute* route = FindRoute(dnet);
  if (!route) return false;
  if (route->directlyConnected) {
    Log().Notice("Refusing to forget dnet=[%u]: it is a directly connected network", dnet);
  } else if (route->portId != portId) {
    Log().Notice("Refusing to forget dnet=[%u] on behalf of portId=[%u]: that network is reached through portId=[%u]",
                 dnet, portId, route->portId);
  } else if (!route->learned) {
    Log().Notice("Refusing to forget dnet=[%u]: it was configured by the operator, not learned from the network", dnet);
  } else {
    return RemoveRoute(dnet);
  }
  return false;
}

// Congestion and ageing

bool BACnetPhysicalRouter::SetLearnedRouteBusy(uint16_t dnet, uint8_t portId, bool busy, RouterTime now) {
  clock_.Observe(now);
  BACnetRouterRoute* route = FindMutableRoute(dnet);
  if (!route) return false;
  if (route->directlyConnected) {
    Log().Notice("Ignoring a congestion control indication for dnet=[%u]: it is a directly connected network", dnet);
  } else if (route->portId != portId) {
    Log().Notice(
        "Ignoring a congestion control indication for dnet=[%u] from portId=[%u]: that network is reached through "
        "portId=[%u]",
        dnet, portId, route->portId);
  } else if (!route->learned) {
    Log().Notice(
        "Ignoring a congestion control indication for dnet=[%u]: that route was configured by the operator, not "
        "learned from the network",
        dnet);
  } else {
    SetBusy(*route, busy, now);
    return true;
  }
  return false;
}

void BACnetPhysicalRouter::SetLearnedRoutesBusyOnPort(uint8_t portId, bool busy, RouterTime now) {
  clock_.Observe(now);
  for (BACnetRouterRoute& route : MutableRoutes()) {
    if (route.learned && route.portId == portId) SetBusy(route, busy, now);
  }
}

void BACnetPhysicalRouter::ExpireBusyRoutes(RouterTime now) {
  clock_.Observe(now);
  for (BACnetRouterRoute& route : MutableRoutes()) {
    if (!route.busySince || !clock_.HasExpired(*route.busySince, kBusyTimeout, now)) continue;
    Log().Notice("Congestion control on dnet=[%u] has expired", route.dnet);
    route.busySince.reset();
  }
}

void BACnetPhysicalRouter::AgeLearnedNextHops(RouterTime now) {
  clock_.Observe(now);
  for (BACnetRouterRoute& route : MutableRoutes()) {
    if (!route.learned || route.nextHopMac.empty()) continue;
    if (!clock_.HasExpired(route.refreshedAt, kNextHopTimeout, now)) continue;
    Log().Notice("Aging out the learned next-hop MAC for dnet=[%u]: falling back to the egress link's broadcast MAC",
                 route.dnet);
    route.nextHopMac.Clear();
    route.refreshedAt = {};
  }
}

}  // namespace QVRBACnetStack
