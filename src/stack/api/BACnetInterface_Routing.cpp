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
std::map<uint16_t, std::vector<BACnetRouterEntry>> CollectRoutingTables(const BACnetPhysicalRouter& router) {
  std::map<uint16_t, std::vector<BACnetRouterEntry>> tables;
  if (!router.IsRouting()) return tables;
  for (const BACnetRouterPort& port : router.GetPorts()) {
    router.GetRoutingTableEntriesForPort(port.portId, tables[port.networkNumber]);
  }
  router.GetRoutingTableEntries(kLocalNetwork, tables[kLocalNetwork]);
  return tables;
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

// The Routing_Table properties are rewritten only when something that they show has changed.
void BACnetInterface::PublishRoutingTables() {
  const BACnetPhysicalRouter& router = networkLayer_->GetPhysicalRouter();
  TryAllocate([&] {
    routingSignature_.assign(1, router.IsRouting());
    if (router.IsRouting()) router.AppendRoutingStateSignature(routingSignature_);
    for (const BACnetDBDevice& device : database_->GetDevices()) device.AppendRoutingSignature(routingSignature_);
    if (routingSignature_ == publishedRoutingSignature_) return;

    const auto tables = CollectRoutingTables(router);
    for (BACnetDBDevice& device : database_->GetDevices()) device.SetRoutingTables(tables, router.IsRouting());
    publishedRoutingSignature_ = routingSignature_;
  });
}

}  // namespace QVRBACnetStack
