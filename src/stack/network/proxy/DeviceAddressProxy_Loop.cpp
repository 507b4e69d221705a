// The proxy's periodic step: the upkeep of the table, and the I-Ams that it owes.

#include "stack/database/BACnetDatabase.h"
#include "stack/database/DeviceTables.h"
#include "stack/database/ReadOwnProperty.h"
#include "stack/database/ports/AddressProxySettings.h"
#include "stack/database/ports/NetworkPortServices.h"
#include "stack/datalink/BACnetDataLinkLayer.h"
#include "stack/datalink/mstp/BACnetDataLinkMSTP.h"
#include "stack/network/proxy/DeviceAddressProxy.h"
#include "stack/network/proxy/UnconfirmedApdu.h"
#include "stack/objects/ports/BACnetStackNetworkPortMSTP.h"
#include "stack/services/discovery/BACnetWhoIsRequest.h"

namespace QVRBACnetStack {
namespace {

constexpr int64_t kIdentityRefreshInterval = 60;
constexpr int64_t kMaxWaitForRoom = 5;

std::optional<BACnetIAmRequest> ReadOwnIAm(BACnetDBDevice& device, const BACnetStackCallbacks& callbacks) {
  const ObjectContext self{device, callbacks, device.GetDeviceIdentifier()};
  const auto maxApduLength = ReadOwnPropertyAs<BACnetPrimitiveUINT>(self, PropertyId::maxApduLengthAccepted);
  const auto segmentation = ReadOwnPropertyAs<BACnetPrimitiveENUM>(self, PropertyId::segmentationSupported);
  const auto vendor = ReadOwnPropertyAs<BACnetPrimitiveUINT>(self, PropertyId::vendorIdentifier);
  if (!maxApduLength || !segmentation || !vendor) return std::nullopt;
  const BACnetIAmRequest iAm(device.GetDeviceInstance(), maxApduLength->GetValue(),
                             Segmentation{segmentation->GetValue()}, vendor->GetValue());
  return iAm.IsValid() ? std::optional(iAm) : std::nullopt;
}

}  // namespace

void DeviceAddressProxy::LoopDeviceAddressProxy(RouterTime time) {
  BACnetDBDevice* device = FindProxyDevice();
  if (!device) return DropPendingIAms();

  const bool hasClock = time.second != 0;
  const auto now = static_cast<int64_t>(hasClock ? time.second : time.tick);
  TryAllocate([&] { MaintainTable(*device, now, hasClock); });
  SendPendingIAms(*device, now, hasClock);
}

// The table

void DeviceAddressProxy::MaintainTable(BACnetDBDevice& device, int64_t now, bool hasClock) {
  Table& table = device.GetTables().addressProxy;
  if (std::exchange(settingsReadAt_, now) != now) UpdateDeviceAddressProxyNetworks(device);

  const bool isIdentityFresh =
      identityRefreshedAt_ && now >= *identityRefreshedAt_ && now - *identityRefreshedAt_ < kIdentityRefreshInterval;
  if (!isIdentityFresh || table.HaveNetworksChanged()) {
    RefreshProxyIdentity(device, now);
    identityRefreshedAt_ = now;
  }

  if (hasClock) {
    for (const Table::Probe& probe : table.AgeEntries(now)) SendProxyVerificationWhoIs(probe);
  }
  for (const uint16_t network : table.GetNetworksToSweep(now)) {
    if (SendProxyDiscoveryWhoIs(network)) table.MarkNetworkSwept(network, now);
  }
}

// The router is one of the devices on each network that it proxies.
void DeviceAddressProxy::RefreshProxyIdentity(BACnetDBDevice& device, int64_t now) {
  Table& table = device.GetTables().addressProxy;
  table.SnapshotNetworks();
  const std::vector<uint16_t> networks = table.GetNetworks();
  if (networks.empty()) return table.UpdateOwnEntries({}, {}, now);
  const std::optional<BACnetIAmRequest> iAm = ReadOwnIAm(device, *layer_.callbacks_);
  // An I-Am that can no longer be read is not answered from an old one.
  if (!iAm) return table.UpdateOwnEntries({}, {}, now);

  std::vector<Table::OwnAddress> addresses;
  for (const uint16_t network : networks) {
    if (const auto mac = FindOwnMac(device, network)) addresses.push_back({network, *mac});
  }
  table.UpdateOwnEntries(addresses, *iAm, now);
}

std::optional<ProxiedMac> DeviceAddressProxy::FindOwnMac(BACnetDBDevice& device, uint16_t network) const {
  const std::optional<uint32_t> networkPort = FindNetworkPortByNetworkNumber(device, network);
  if (!networkPort) return std::nullopt;

  ProxiedMac mac;
  const BACnetRouterPort* port = layer_.GetPhysicalRouter().FindPortByNetworkNumber(network);
  if (const BACnetDataLink* link = port ? layer_.GetDataLinkOf(*port) : nullptr)
    mac.Assign(link->GetLocalIpv4Address());
  if (!mac.empty()) return mac;

  const NetworkPortActiveValuesGuard activeValues(device);
  const ObjectContext object{device, *layer_.callbacks_, {ObjectType::networkPort, *networkPort}};
  if (const auto octets = ReadOwnPropertyAs<BACnetPrimitiveOctSTRING>(object, PropertyId::macAddress)) {
    mac.Assign(octets->GetValue());
  }
  return mac.empty() ? std::nullopt : std::optional(mac);
}

bool DeviceAddressProxy::SendProxyDiscoveryWhoIs(uint16_t network) {
  BACnetWhoIsRequest everyDevice;
  everyDevice.MarkValid();
  return SendWhoIs(network, everyDevice, {});
}

bool DeviceAddressProxy::SendProxyVerificationWhoIs(const Table::Probe& probe) {
  return SendWhoIs(probe.network, {probe.deviceInstance, probe.deviceInstance}, probe.mac.Get());
}

bool DeviceAddressProxy::SendWhoIs(uint16_t network, const BACnetWhoIsRequest& whoIs, Octets mac) {
  const BACnetRouterPort* port = layer_.GetPhysicalRouter().FindPortByNetworkNumber(network);
  return port && port->IsEnabled() && Send(whoIs, {}, *port, mac);
}

// The pending I-Ams

void DeviceAddressProxy::SendPendingIAms(BACnetDBDevice& device, int64_t now, bool hasClock) {
  Table& table = device.GetTables().addressProxy;
  bool hasBudget = true;
  const auto settle = [&](PendingIAm& pending) {
    const BACnetRouterPort* port = layer_.FindRouterPort(pending.addresses.portId);
    if (!port || !port->IsEnabled() || (pending.isForSubordinate && !IsSubordinateStillKnown(pending))) return true;
    if (!HasTransmitRoom(*port)) {
      const bool isOverdue = HasWaitedTooLong(pending, now) && hasClock;
      if (isOverdue) ++droppedIAmCount_;
      return isOverdue;
    }

    pending.waitingSince.reset();
    hasBudget = hasBudget && table.TryConsumeIAmBudget(now, device.GetMaxProxiedIAmsPerSecond());
    if (!hasBudget) return false;
    SendProxiedIAm(pending, *port);
    TryAllocate([&] { lastSent_[port->portId] = now; });
    return true;
  };

  pending_.remove_if(settle);
  if (pending_.empty()) lastSent_.clear();
}

bool DeviceAddressProxy::IsSubordinateStillKnown(const PendingIAm& pending) const {
  const uint16_t network = pending.addresses.network;
  const Subordinate subordinate{pending.iAm.GetIAmDeviceIdentifier(), pending.addresses.deviceMac.Get().front()};
  bool isKnown = false;
  ForEachSubordinateProxyPort([&](const BACnetStackNetworkPortMSTP& port) {
    isKnown |= port.GetNetworkNumber() == network && port.GetSubordinateIAm(subordinate);
  });
  return isKnown && layer_.HasEnabledPortOnNetwork(network);
}

bool DeviceAddressProxy::HasTransmitRoom(const BACnetRouterPort& port) const {
  const BACnetDataLinkMSTP* link = layer_.GetDataLinkLayer()->FindMstpDataLinkByRouterPortId(port.portId);
  return !link || !link->IsByteModeRunning() || link->GetEngine()->HasTransmitRoom();
}

// A port that is slow, but sends, keeps its queue.
bool DeviceAddressProxy::HasWaitedTooLong(PendingIAm& pending, int64_t now) const {
  if (!pending.waitingSince || now < *pending.waitingSince) pending.waitingSince = now;
  const auto sent = lastSent_.find(pending.addresses.portId);
  const int64_t since = sent == lastSent_.end() ? *pending.waitingSince : std::max(*pending.waitingSince, sent->second);
  return now - since >= kMaxWaitForRoom;
}

// It looks as if the device had sent it through the router.
bool DeviceAddressProxy::SendProxiedIAm(const PendingIAm& pending, const BACnetRouterPort& port) {
  const PendingIAm::Addresses& addresses = pending.addresses;
  BACnetNPDU header;
  if (!header.SetSource(addresses.network, addresses.deviceMac.Get())) return false;
  if (!addresses.requesterAddress.empty() &&
      !header.SetDestination(addresses.requesterNetwork, addresses.requesterAddress.Get())) {
    return false;
  }
  return Send(pending.iAm, header, port, addresses.replyMac.Get());
}

bool DeviceAddressProxy::Send(const BACnetUnconfirmedServiceRequest& request, const BACnetNPDU& header,
                              const BACnetRouterPort& port, Octets mac) {
  std::array<uint8_t, kMaxProxyMessageLength> apdu;
  const size_t length = EncodeUnconfirmedApdu(request, apdu);
  const auto packet = BACnetPacket::CreateForDataLinkType(port.networkType);
  if (length == 0 || !packet) return false;
  packet->SetNPDU(header);
  packet->GetNPDU().SetValid(true);
  return packet->SetRelayedApdu({apdu.data(), length}) && layer_.SendOnPort(port, *packet, mac);
}

}  // namespace QVRBACnetStack
