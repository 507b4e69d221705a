#pragma once

#include <span>
#include <vector>

#include "stack/log/BACnetStackLog.h"
#include "stack/network/BACnetSourceRateLimiter.h"
#include "stack/network/router/RouterRecords.h"

namespace QVRBACnetStack {

class BACnetRouterEntry;
class BACnetRoutingTableEntry;

// The state of a BACnet router (clause 6.6): its ports, its routes, the messages that wait for a route, and the
// budgets that keep it from flooding its networks. It decides and logs, but sends nothing. All storage is fixed.
class BACnetPhysicalRouter {
 public:
  static constexpr unsigned kMaxPorts = 6;
  static constexpr unsigned MAX_ROUTER_ROUTES = 32;
  static constexpr unsigned kMaxHeldMessages = 4;

  // Ports

  // Also adds the route to the port's own network. The ID must be unique and not 0, the network unique.
  bool AddPort(uint8_t portId, uint16_t network, DataLinkType type);
  void SetRoutingEnabled(bool enabled);
  bool IsRouting() const { return routingEnabled_ && portCount_ >= 2; }
  std::span<const BACnetRouterPort> GetPorts() const { return {ports_.data(), portCount_}; }
  // These three answer null for none; the last also where two ports share the type.
  const BACnetRouterPort* FindPort(uint8_t portId) const;
  const BACnetRouterPort* FindPortByNetworkNumber(uint16_t network) const;
  const BACnetRouterPort* FindPortByNetworkType(DataLinkType type) const;
  bool IsPortEnabled(uint8_t portId) const;
  bool IsBACnetSCPort(uint8_t portId) const;
  bool AreBothBACnetSCPorts(uint8_t first, uint8_t second) const;
  bool IsDirectlyConnectedNetwork(uint16_t network) const { return FindPortByNetworkNumber(network) != nullptr; }
  size_t GetMaxRoutedNpduLength(uint8_t ingressPortId, uint8_t egressPortId) const;
  // A port is enabled while no reason is set. False when there is no such port.
  bool SetPortDisableReason(uint8_t portId, PortDisableReason reason, bool set);
  // A refusal is this check's own line; UpdatePortNetworkNumber's are its own too.
  bool CanUpdatePortNetworkNumber(uint16_t oldNetwork, uint16_t newNetwork) const {
    return CheckPortMove(oldNetwork, newNetwork, Log());
  }
  bool UpdatePortNetworkNumber(uint16_t oldNetwork, uint16_t newNetwork);
  bool IsStartupAnnouncementPending() const { return announcementPending_; }
  void SetStartupAnnouncementPending(bool pending) { announcementPending_ = pending; }

  // Reading the routes

  RouteDecision MakeRouteDecision(const RouteQuery& query) const;
  std::span<const BACnetRouterRoute> GetRoutes() const { return {routes_.data(), routeCount_}; }
  const BACnetRouterRoute* FindRoute(uint16_t dnet) const;
  // A directly connected network counts too.
  bool IsOperatorRoute(uint16_t dnet) const;
  // The port that reaches the network; null when there is no route, or its port is disabled.
  const BACnetRouterPort* GetRoutePort(uint16_t dnet) const;
  // Empty when no next router is known. The view lasts until the routes change.
  Octets GetNextHopMac(uint16_t dnet) const;
  // Through the enabled ports, in table order.
  std::vector<uint16_t> GetReachableNetworks(std::optional<uint8_t> excludedPortId = {}) const;
  // Octets that differ whenever a Routing_Table property would.
  void AppendRoutingStateSignature(std::vector<uint8_t>& signature) const;
  // Both append what the Routing_Table property lists. Network 0 stands for every port.
  bool GetRoutingTableEntries(uint16_t network, std::vector<BACnetRouterEntry>& entries) const;
  bool GetRoutingTableEntriesForPort(uint8_t portId, std::vector<BACnetRouterEntry>& entries) const;

  // Changing the routes

  bool StoreRoute(uint16_t dnet, uint8_t portId, bool learned, Octets nextHopMac = {}, RouterTime now = {});
  // Makes room within the budget of learned routes, if it must.
  bool LearnRouteFromNetwork(uint16_t dnet, uint8_t portId, Octets nextHopMac, RouterTime now);
  // Clause 6.6.3.8. A full table keeps the entries that came before.
  bool ApplyRoutingTableUpdate(std::span<const BACnetRoutingTableEntry> entries);
  bool ForgetLearnedRoute(uint16_t dnet, uint8_t portId);
  bool SetLearnedRouteBusy(uint16_t dnet, uint8_t portId, bool busy, RouterTime now);
  void SetLearnedRoutesBusyOnPort(uint8_t portId, bool busy, RouterTime now);
  void ExpireBusyRoutes(RouterTime now);
  void AgeLearnedNextHops(RouterTime now);

  // Held messages

  HoldOutcome HoldMessage(const BACnetHeldMessage& header, Octets data);
  size_t GetHeldMessageCount() const;
  bool IsRouteSearchPending(uint16_t dnet, uint8_t ingressPortId) const;
  const BACnetHeldMessage* FindHeldMessageAwaitingSearch() const;
  void MarkRouteSearchSent(uint16_t dnet, uint8_t ingressPortId);
  std::optional<HeldMessageSlot> TakeHeldMessageForNetwork(uint16_t dnet);
  std::optional<BACnetHeldMessage> TakeExpiredHeldMessage(RouterTime now);
  void DropHeldMessagesOnPort(uint8_t portId);

  // Budgets. Each call takes a token, if there is one.

  bool AllowRouteSearch(RouterTime now);
  bool AllowAnswerToSource(uint8_t portId, Octets address, size_t comparedLength, RouterTime now);

 private:
  bool CheckPortMove(uint16_t oldNetwork, uint16_t newNetwork, const LogSite& site = {}) const;

  static constexpr uint8_t kMaxSearchTokens = 8;

  std::span<BACnetRouterRoute> MutableRoutes() { return {routes_.data(), routeCount_}; }
  BACnetRouterPort* FindMutablePort(uint8_t portId) { return const_cast<BACnetRouterPort*>(FindPort(portId)); }
  BACnetRouterRoute* FindMutableRoute(uint16_t dnet) { return const_cast<BACnetRouterRoute*>(FindRoute(dnet)); }
  bool RemoveRoute(uint16_t dnet);
  bool MakeRoomForLearnedRoute(uint16_t dnet, uint8_t portId);
  size_t CountLearnedRoutes(std::optional<uint8_t> portId = {}) const;
  uint8_t FindPortWithMostLearnedRoutes(uint8_t preferredPortId) const;
  const BACnetRouterRoute* FindStalestLearnedRoute(uint8_t portId) const;

  bool routingEnabled_ = false;
  bool announcementPending_ = false;
  std::array<BACnetRouterPort, kMaxPorts> ports_;
  size_t portCount_ = 0;
  std::array<BACnetRouterRoute, MAX_ROUTER_ROUTES> routes_;  // at most one for a network, oldest first
  size_t routeCount_ = 0;
  uint32_t refreshCounter_ = 0;
  RouterClock clock_;
  BACnetSourceRateLimiter answerLimiter_;
  uint8_t searchTokens_ = kMaxSearchTokens;
  RouterTime searchTokensRefilledAt_;
  std::array<std::optional<HeldMessageSlot>, kMaxHeldMessages> heldMessages_;
};

}  // namespace QVRBACnetStack
