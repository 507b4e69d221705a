#include "stack/datalink/BACnetDataLinkLayer.h"
#include "stack/datalink/DataLinkKinds.h"
#include "stack/datalink/ipv4/BACnetDataLinkIPv4.h"
#include "stack/datalink/mstp/BACnetDataLinkMSTP.h"
#include "stack/datalink/sc/BACnetDataLinkSC.h"
#include "stack/log/BACnetStackLog.h"
#include "stack/network/BACnetNetworkLayer.h"

namespace QVRBACnetStack {

// Binding

void BACnetDataLinkLayer::RebindRouterPorts() {
  if (!networkLayer_) return;
  for (const DataLinkType type : {DataLinkType::sc, DataLinkType::ipv4, DataLinkType::mstp}) RebindRouterPorts(type);
}

// A link serves the one router port that resolves to it. Where two do, its frames are attributed to neither.
void BACnetDataLinkLayer::RebindRouterPorts(DataLinkType type) {
  const ReportingScope scope;
  for (size_t index = 0; index < InUse(type).size(); ++index) {
    BACnetDataLink& link = *InUse(type)[index];
    size_t candidates = 0;
    uint8_t portId = 0;
    for (const BACnetRouterPort& port : networkLayer_->GetPhysicalRouter().GetPorts()) {
      if (port.networkType != type || FindDataLinkForNetworkNumber(type, port.networkNumber) != &link) continue;
      ++candidates;
      portId = port.portId;
    }

    if (candidates == 0 && link.HasRouterPort()) {
      if (!link.MarkStaleBindingWarned()) continue;
      Log().Error(
          "Leaving %s router data link instance=[%zu]'s binding (port=[%u]) untouched: no configured port resolves to "
          "it anymore. Fix the configuration (e.g. finish writing Network_Number) and the binding is retried on every "
          "router tick.",
          NamesOf(type).standard, index, *link.GetRouterPort());
      continue;
    }
    link.ResetRouterPortBinding();
    if (candidates == 1) ApplyRouterPortBinding(portId, link);
    if (candidates > 1) link.InvalidateRouterPort();
  }
}

bool BACnetDataLinkLayer::ApplyRouterPortBinding(uint8_t routerPortId, BACnetDataLink& link) {
  if (const std::optional<uint8_t> bound = link.GetRouterPort(); bound && bound != routerPortId) {
    link.InvalidateRouterPort();
    return Log().Error(
        "Router port=[%u] of networkType=[%u] resolved to the same data link instance as port=[%u], so that instance "
        "is marked ambiguous and attributes frames to neither port. Give each port its own Network Port object "
        "carrying that port's Network_Number, with %s above 1.",
        routerPortId, static_cast<unsigned>(link.GetDataLinkType()), *bound, NamesOf(link.GetDataLinkType()).limit);
  }
  link.SetRouterPort(routerPortId);
  return link.HasRouterPort();
}

// The only link of a kind serves every number.
BACnetDataLink* BACnetDataLinkLayer::FindDataLinkForNetworkNumber(DataLinkType type, uint16_t network) const {
  if (InUse(type).size() == 1) return InUse(type).front().get();
  if (network == kLocalNetwork) return nullptr;
  return Find(type, [&](auto& link) { return GetNetworkNumberOf(link) == network; });
}

BACnetDataLink* BACnetDataLinkLayer::FindDataLinkByRouterPortId(DataLinkType type, uint8_t routerPortId) const {
  return Find(type, [&](auto& link) { return type == DataLinkType::ipv6 || link.GetRouterPort() == routerPortId; });
}

BACnetDataLinkIPv4* BACnetDataLinkLayer::FindIpv4DataLinkByRouterPortId(uint8_t routerPortId) const {
  return static_cast<BACnetDataLinkIPv4*>(FindDataLinkByRouterPortId(DataLinkType::ipv4, routerPortId));
}

BACnetDataLinkMSTP* BACnetDataLinkLayer::FindMstpDataLinkByRouterPortId(uint8_t routerPortId) const {
  return static_cast<BACnetDataLinkMSTP*>(FindDataLinkByRouterPortId(DataLinkType::mstp, routerPortId));
}

bool BACnetDataLinkLayer::IsSCRouterPortUnavailable(uint8_t routerPortId) const {
  const BACnetDataLink* link = FindDataLinkByRouterPortId(DataLinkType::sc, routerPortId);
  return link && link->IsPortDown();
}

// Sending

bool BACnetDataLinkLayer::SendRoutedPacket(uint8_t routerPortId, DataLinkType type, BACnetPacket& packet, Octets mac) {
  const ReportingScope scope;  // its own lines, also when it routes a packet that came in
  packet.SetRouted(true);
  BACnetNetworkParameters parameters;
  parameters.SetDataLinkType(type);
  parameters.SetBroadcast(mac.empty());
  parameters.SetConnectionString(mac);
  parameters.SetBvllFunction(mac.empty() ? BvllFunction::originalBroadcastNpdu : BvllFunction::originalUnicastNpdu);

  uint32_t networkPort = BACNET_NETWORK_PORT_DEFAULT;
  if (type == DataLinkType::sc) {
    if (!AddressRoutedSCPacket(routerPortId, packet, mac, parameters)) return false;
  } else if (type == DataLinkType::ipv4 || type == DataLinkType::mstp) {
    const BACnetDataLink* link = ResolveRouterPort(type, routerPortId);
    if (!link) return false;
    networkPort = link->GetNetworkPortInstance();
  }
  if (ProcessOutgoingPacket(nullptr, parameters, type, packet, networkPort)) return true;
  return Log().Error("The datalink refused a routed packet for portId=[%u] (networkType=[%u])", routerPortId,
                     static_cast<unsigned>(type));
}

BACnetDataLink* BACnetDataLinkLayer::ResolveRouterPort(DataLinkType type, uint8_t routerPortId) const {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDataLinkLayer::SendRoutedPacket">;
  if (BACnetDataLink* bound = FindDataLinkByRouterPortId(type, routerPortId)) return bound;
  const BACnetRouterPort* port = networkLayer_->FindRouterPort(routerPortId);
  BACnetDataLink* link = port ? FindDataLinkForNetworkNumber(type, port->networkNumber) : nullptr;
  if (link && !link->IsRouterPortConflicting()) return link;
  return Here().Error(
      "Cannot address a routed packet onto %s portId=[%u]: it does not resolve to any %s data link instance that is "
      "unambiguously its own",
      NamesOf(type).standard, routerPortId, NamesOf(type).brief);
}

// A routed packet leaves through our own hub function, which finds the node by its VMAC.
bool BACnetDataLinkLayer::AddressRoutedSCPacket(uint8_t routerPortId, BACnetPacket& packet, Octets mac,
                                                BACnetNetworkParameters& parameters) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDataLinkLayer::SendRoutedPacket">;
  auto* scPacket = dynamic_cast<BACnetSCPacket*>(&packet);
  if (!scPacket) {
    return Here().Error("SendRoutedPacket was told networkType=[%u] for portId=[%u] but the packet is networkType=[%u]",
                        static_cast<unsigned>(DataLinkType::sc), routerPortId,
                        static_cast<unsigned>(packet.GetDataLinkType()));
  }
  BACnetSCBVLL* message = scPacket->GetOrCreateBVLL();
  if (!message) return Here().Error("Out of memory creating the BVLL for a routed SC packet");
  if (!message->SetDestinationVirtualAddress(mac.empty() ? Octets(kBroadcastVmac) : mac)) {
    return Here().Error("Failed to set the SC %s VMAC on a routed packet for portId=[%u]",
                        mac.empty() ? "broadcast" : "destination", routerPortId);
  }

  const auto* link = static_cast<BACnetDataLinkSC*>(ResolveRouterPort(DataLinkType::sc, routerPortId));
  if (!link) return false;
  const AcceptRole& hub = link->GetHubFunctionRole();
  if (!hub.IsListening() || hub.GetUris().empty()) {
    return Here().Error(
        "Cannot address a routed packet onto BACnet/SC portId=[%u]: no hub function is listening, so there is no "
        "websocket to send it through",
        routerPortId);
  }
  return parameters.SetConnectionString(AsOctets(hub.GetUris().front()));
}

}  // namespace QVRBACnetStack
