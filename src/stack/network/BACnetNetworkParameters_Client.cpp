// Addressing a message that a local device initiates: from a BACnet address to a data link and a peer on it.
#include "stack/api/BACnetInterface.h"
#include "stack/database/BACnetDBDevice.h"
#include "stack/datalink/BACnetDataLinkLayer.h"
#include "stack/datalink/sc/BACnetDataLinkSC.h"
#include "stack/network/BACnetNetworkLayer.h"
#include "stack/network/LocalNetworkPorts.h"
#include "stack/types/addressing/BACnetAddress.h"

namespace QVRBACnetStack {
namespace {

struct HubConnection {
  std::string_view uri;
  uint32_t networkPortInstance;
};

const BACnetNetworkLayer* FindNetworkLayer(const BACnetDBDevice* device) {
  return device && device->GetInterface() ? &device->GetInterface()->GetNetworkLayer() : nullptr;
}

std::optional<ClientRoute> FindRoute(const BACnetNetworkLayer* layer, uint16_t network) {
  if (!layer) return std::nullopt;
  const auto learned = layer->GetLearnedRouteCache().Find(network);
  return learned ? learned : layer->ResolveClientRoute(network);
}

// The connected hub behind which a router to the network has been heard, else the first connected hub.
std::optional<HubConnection> FindScHubConnectionForNetwork(const BACnetNetworkLayer* layer, uint16_t network) {
  const BACnetDataLinkLayer* links = layer ? layer->GetDataLinkLayer() : nullptr;
  std::optional<HubConnection> first;
  for (size_t index = 0; links && index < links->GetSCDataLinkCount(); ++index) {
    const BACnetDataLinkSC& link = *links->GetSCDataLink(index);
    const HubConnection hub{link.GetHubConnector().GetConnectedHubUri(), link.GetNetworkPortInstance()};
    if (hub.uri.empty() || hub.uri.size() > ConnectionString::kCapacity) continue;
    if (network != kGlobalBroadcastNetwork && link.GetHubConnector().FindRouteVmac(network)) return hub;
    if (!first) first = hub;
  }
  return first;
}

std::optional<DataLinkType> GetDataLinkTypeOfMac(const LocalNetworkPorts& ports, uint16_t network, Octets mac) {
  if (mac.size() == kMstpMacLength) return DataLinkType::mstp;
  if (mac.size() == kIpv4MacLength) return ports.ResolveSixOctetMacDataLinkType(network).value_or(DataLinkType::ipv4);
  if (mac.size() == kIpv6VmacLength || mac.size() == kIpv6MacLength) return DataLinkType::ipv6;
  return std::nullopt;
}

bool IsIpv4LimitedBroadcast(Octets mac) { return ReadBigEndian(mac.first(kIpv4HostLength)) == UINT32_MAX; }

}  // namespace

bool BACnetNetworkParameters::SetClientNetworkParameters(const BACnetAddress& address, const BACnetDBDevice* device) {
  const ReportingScope scope;
  outgoingNetworkPortInstance_ = BACNET_NETWORK_PORT_DEFAULT;
  destinationAddress_.Clear();
  uint16_t network = address.GetNetworkNumber();
  const Octets mac = address.GetMacAddress();

  const BACnetNetworkLayer* layer = FindNetworkLayer(device);
  if (layer && BACnetVirtualRouter::DecodeDeviceAddress(mac)) {
    const BACnetVirtualRouter& virtualRouter = layer->GetVirtualRouter();
    if (network == kLocalNetwork) network = virtualRouter.GetVirtualNetworkNumber(device->GetDeviceInstance());
    const auto coHosted = virtualRouter.FindVirtualDevice(network, mac);
    if (coHosted && SetDestinationToVirtualDevice(*device, *coHosted)) return true;
  }

  std::optional<LocalNetworkPorts> listed;
  if (!TryAllocate([&] { listed.emplace(device); })) return Log().Error("Out of memory");
  const LocalNetworkPorts& ports = *listed;
  const auto route = FindRoute(layer, network);
  const bool isRemote = ports.HasNetworkPorts() ? !ports.IsNetworkOfLocalPort(network) : route.has_value();
  if (network == kGlobalBroadcastNetwork || (network != kLocalNetwork && isRemote)) {
    const DataLinkType typeByMac = mac.size() == kMstpMacLength ? DataLinkType::mstp : DataLinkType::ipv4;
    const ClientRoute way = route.value_or(ClientRoute{ports.FindFirstDataLinkType().value_or(typeByMac)});
    if (way.dataLinkType != DataLinkType::sc) {
      return AddressThroughRouter(way.dataLinkType, way.networkPortInstance, way.routerMac.Get(), network, mac);
    }
    if (const auto hub = FindScHubConnectionForNetwork(layer, network)) {
      return AddressThroughRouter(DataLinkType::sc, hub->networkPortInstance, AsOctets(hub->uri), network, mac);
    }
  }
  return mac.empty() ? AddressLocalBroadcast(ports, network) : AddressLocalPeer(ports, network, mac);
}

bool BACnetNetworkParameters::SetClientBroadcast(DataLinkType type, uint16_t network, Octets address,
                                                 const LogSite& site) {
  const ReportingScope scope;
  outgoingNetworkPortInstance_ = BACNET_NETWORK_PORT_DEFAULT;
  ClearConnectionString();
  if (!SetDestinationAddress(address)) return site.Error("failed to set the destination address");
  if (type == DataLinkType::sc) scVmac_.Assign(kBroadcastVmac);
  broadcast_ = true;
  return CompleteDestination(type, network, /*broadcast=*/true);
}

// Without a next hop the message is broadcast, for whichever router knows the network.
bool BACnetNetworkParameters::AddressThroughRouter(DataLinkType type, uint32_t networkPortInstance, Octets nextHop,
                                                   uint16_t network, Octets mac) {
  ClearConnectionString();
  if (!nextHop.empty() && !SetConnectionString(nextHop)) return Log().Error("failed to set the connection string");
  if (!SetDestinationAddress(mac)) return Log().Error("failed to set the destination address");
  outgoingNetworkPortInstance_ = networkPortInstance;
  return CompleteDestination(type, network, /*broadcast=*/nextHop.empty());
}

bool BACnetNetworkParameters::AddressLocalBroadcast(const LocalNetworkPorts& ports, uint16_t network) {
  const auto port = ports.FindNetworkPortForNetwork(network);
  const auto type = port ? port->type : ports.FindFirstDataLinkType();
  if (!type) {
    return Log().Error(
        "no data link to broadcast on: no Network Port names one and more than one data link type is compiled in");
  }
  ClearConnectionString();
  if (type == DataLinkType::sc) {
    scVmac_.Assign(kBroadcastVmac);
  } else if (port) {
    outgoingNetworkPortInstance_ = port->instance;
  }
  return CompleteDestination(*type, ports.IsNetworkOfLocalPort(network) ? kLocalNetwork : network, /*broadcast=*/true);
}

bool BACnetNetworkParameters::AddressLocalPeer(const LocalNetworkPorts& ports, uint16_t network, Octets mac) {
  const auto type = GetDataLinkTypeOfMac(ports, network, mac);
  if (!type) return Log().Error("PANIC: unsupported networkType and address");
  if (!SetConnectionString(mac)) return Log().Error("failed to set the connection string");
  const auto port = ports.FindNetworkPortForNetwork(network);
  if (port && port->type == type && type != DataLinkType::sc) outgoingNetworkPortInstance_ = port->instance;
  const bool broadcast = type == DataLinkType::ipv4 && IsIpv4LimitedBroadcast(mac);
  return CompleteDestination(*type, ports.IsNetworkOfLocalPort(network) ? kLocalNetwork : network, broadcast);
}

bool BACnetNetworkParameters::SetDestinationToVirtualDevice(const BACnetDBDevice& device, uint32_t instance) {
  const BACnetNetworkLayer* layer = FindNetworkLayer(&device);
  if (!layer || instance == device.GetDeviceInstance()) return false;
  const BACnetDBDevice* mainDevice = layer->GetDefaultDevice();
  const bool isFromVirtualDevice = layer->IsVirtualDevice(device.GetDeviceInstance());

  DeviceAddress address;
  if (isFromVirtualDevice && mainDevice && instance == mainDevice->GetDeviceInstance()) {
    address = device.GetInterface()->GetDataLinkLayer().GetDeviceAddress(*mainDevice).value_or(DeviceAddress{});
  } else if (layer->IsVirtualDevice(instance) && (isFromVirtualDevice || &device == mainDevice)) {
    address = {layer->GetVirtualRouter().GetVirtualNetworkNumber(instance),
               BACnetVirtualRouter::EncodeDeviceAddress(instance)};
  } else {
    return false;
  }
  SetConnectionString(GetInternalPeerAddress());
  SetDestinationAddress(address.mac.Get());
  return CompleteDestination(DataLinkType::ipv4, address.network, /*broadcast=*/false);
}

}  // namespace QVRBACnetStack
