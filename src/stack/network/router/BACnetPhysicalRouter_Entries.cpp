// The routes as the Routing_Table property of a Network Port lists them.
#include "stack/encoding/Allocation.h"
#include "stack/network/router/BACnetPhysicalRouter.h"
#include "stack/types/AssignWhole.h"
#include "stack/types/tables/BACnetRouterEntry.h"

namespace QVRBACnetStack {

bool BACnetPhysicalRouter::GetRoutingTableEntries(uint16_t network, std::vector<BACnetRouterEntry>& entries) const {
  if (network != kLocalNetwork) {
    const BACnetRouterPort* port = FindPortByNetworkNumber(network);
    return port && GetRoutingTableEntriesForPort(port->portId, entries);
  }
  bool complete = !GetPorts().empty();
  for (const BACnetRouterPort& port : GetPorts()) complete &= GetRoutingTableEntriesForPort(port.portId, entries);
  return complete;
}

bool BACnetPhysicalRouter::GetRoutingTableEntriesForPort(uint8_t portId,
                                                         std::vector<BACnetRouterEntry>& entries) const {
  using enum BACnetRouterEntry::Status;
  const BACnetRouterPort* port = FindPort(portId);
  if (!port) return false;

  bool complete = true;
  for (const BACnetRouterRoute& route : GetRoutes()) {
    if (route.portId != portId || route.directlyConnected) continue;
    const auto statusWhileEnabled = route.busySince ? busy : available;
    BACnetRouterEntry entry;
    complete &= entry.SetRouterEntry(route.dnet, route.nextHopMac.Get(),
                                     port->IsEnabled() ? statusWhileEnabled : disconnected) &&
                AppendWhole(entries, entry);
  }
  return complete;
}

}  // namespace QVRBACnetStack
