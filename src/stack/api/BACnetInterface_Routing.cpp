// The steps of a tick that keep the router and the Network Port objects in step.

#include "stack/api/BACnetInterface.h"
#include "stack/database/BACnetDatabase.h"
#include "stack/datalink/BACnetDataLinkLayer.h"
#include "stack/network/BACnetNetworkLayer.h"
#include "stack/objects/ports/BACnetStackNetworkPortBase.h"

namespace QVRBACnetStack {
namespace {

bool IsNetworkOutOfService(const BACnetDBDevice& device, uint16_t network, const BACnetStackCallbacks& callbacks) {
  for (auto [object, port] : device.GetStates<BACnetStackNetworkPortBase>()) {
    if (port.GetNetworkNumber() == network) return device.IsNetworkPortOutOfService(object.GetInstance(), callbacks);
  }
  return false;
}

// Network 0 has the entries of every port.
// False when an entry could not be built: the tables hold the others.
bool CollectRoutingTables(const BACnetPhysicalRouter& router,
                          std::map<uint16_t, std::vector<BACnetRouterEntry>>& tables) {
  if (!router.IsRouting()) return true;
  bool complete = true;
  for (const BACnetRouterPort& port : router.GetPorts()) {
    complete &= router.GetRoutingTableEntriesForPort(port.portId, tables[port.networkNumber]);
  }
  complete &= router.GetRoutingTableEntries(kLocalNetwork, tables[kLocalNetwork]);
  return complete;
}

}  // namespace

void BACnetInterface::UpdateRouterPorts() {
  BACnetPhysicalRouter& router = networkLayer_->GetPhysicalRouter();
  const BACnetDBDevice* device = database_->GetDefaultDevice();
  if (!router.IsRouting() || !device) return;
  for (const BACnetRouterPort& port : router.GetPorts()) {
    router.SetPortDisableReason(port.portId, PortDisableReason::outOfService,
                                IsNetworkOutOfService(*device, port.networkNumber, callbacks_));
    router.SetPortDisableReason(port.portId, PortDisableReason::dataLinkUnavailable,
                                dataLinkLayer_->IsSCRouterPortUnavailable(port.portId));
  }
}

// The Routing_Table properties are rewritten only when something that they show has changed, or when a port could
// not take its table.
void BACnetInterface::PublishRoutingTables() {
  const BACnetPhysicalRouter& router = networkLayer_->GetPhysicalRouter();
  TryAllocate([&] {
    routingSignature_.assign(1, router.IsRouting());
    if (router.IsRouting()) router.AppendRoutingStateSignature(routingSignature_);
    for (const BACnetDBDevice& device : database_->GetDevices()) device.AppendRoutingSignature(routingSignature_);
    if (routingSignature_ == publishedRoutingSignature_) return;

    std::map<uint16_t, std::vector<BACnetRouterEntry>> tables;
    bool allHandedOver = CollectRoutingTables(router, tables);
    for (BACnetDBDevice& device : database_->GetDevices()) {
      allHandedOver &= device.SetRoutingTables(tables, router.IsRouting());
    }
    // While routing, an entry is left out or a port refuses its table only when memory ran out: the next tick hands
    // the tables over again. A port that keeps a Routing_Table enabled for its whole object type refuses for good to
    // disable it, and that refusal is not repeated on every tick.
    if (!allHandedOver && router.IsRouting()) return;
    publishedRoutingSignature_ = routingSignature_;
  });
}

}  // namespace QVRBACnetStack
