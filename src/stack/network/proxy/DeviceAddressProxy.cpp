// What the proxy makes of the messages that pass the router.

#include "stack/network/proxy/DeviceAddressProxy.h"

#include <set>

#include "stack/database/BACnetDatabase.h"
#include "stack/database/DeviceTables.h"
#include "stack/network/NpduHelpers.h"
#include "stack/objects/ports/BACnetStackNetworkPortMSTP.h"
#include "stack/services/discovery/BACnetWhoIsRequest.h"

namespace QVRBACnetStack {
namespace {

constexpr uint8_t kUnconfirmedRequestOctet = 0x10;
constexpr size_t kUnconfirmedHeaderLength = 2;
// Under this address a port's forwarded Who-Is have a budget apart from its router messages.
constexpr std::array<uint8_t, 1> kWhoIsBudgetKey{0xA4};

bool IsRequestFor(Octets apdu, UnconfirmedService service) {
  return apdu.size() >= kUnconfirmedHeaderLength && apdu[0] == kUnconfirmedRequestOctet && apdu[1] == AsNumber(service);
}

template <class Request>
std::optional<Request> DecodeRequest(Octets apdu) {
  Request request;
  BACnetStackErrorContainer error;
  return request.Decode(apdu.subspan(kUnconfirmedHeaderLength), error) != 0 ? std::optional(request) : std::nullopt;
}

std::optional<BACnetWhoIsRequest> DecodeWhoIs(Octets apdu) {
  return apdu.size() == kUnconfirmedHeaderLength ? BACnetWhoIsRequest() : DecodeRequest<BACnetWhoIsRequest>(apdu);
}

// Nobody else need be asked when every instance of the range has been answered for.
bool IsRangeCovered(const BACnetWhoIsRequest& whoIs, const std::set<uint32_t>& answered) {
  uint32_t low = 0;
  uint32_t high = 0;
  return whoIs.GetDeviceInstanceRangeLimits(low, high) && answered.size() > high - low;
}

}  // namespace

BACnetDBDevice* DeviceAddressProxy::FindProxyDevice() const {
  BACnetDBDevice* device = layer_.GetDefaultDevice();
  return device && device->IsDeviceAddressProxyEnabled() ? device : nullptr;
}

void DeviceAddressProxy::ForEachSubordinateProxyPort(FunctionRef<void(BACnetStackNetworkPortMSTP&)> visit) const {
  for (const BACnetDBDevice& device : layer_.database_->GetDevices()) {
    for (auto [object, port] : device.GetStates<BACnetStackNetworkPortMSTP>()) {
      if (port.IsSubordinateProxyEnabled()) visit(port);
    }
  }
}

bool DeviceAddressProxy::IsProxiedNetwork(uint16_t network) const {
  const BACnetDBDevice* device = FindProxyDevice();
  return device && device->GetTables().addressProxy.IsProxyEnabledForNetwork(network);
}

DeviceAddressProxy::Result DeviceAddressProxy::ApplyDeviceAddressProxy(RoutingContext& context) {
  BACnetDBDevice* device = FindProxyDevice();
  if (!device || context.apdu.empty()) return Result::route;

  const uint16_t ingressNetwork = context.ingress.port.networkNumber;
  if (!context.npdu.HasSourceSpecifier() && IsProxiedNetwork(ingressNetwork)) {
    Table& table = device->GetTables().addressProxy;
    const auto now = static_cast<int64_t>(layer_.Now().second);
    table.NoteTrafficFrom(ingressNetwork, context.ingress.GetSenderAddress(), now);
    if (IsRequestFor(context.apdu, UnconfirmedService::iAm)) return LearnIAm(context, table, now);
  }

  Result result = Result::route;
  if (IsRequestFor(context.apdu, UnconfirmedService::whoIs)) {
    TryAllocate([&] { result = AnswerWhoIs(context, *device); });
  }
  return result;
}

// I-Am

DeviceAddressProxy::Result DeviceAddressProxy::LearnIAm(const RoutingContext& context, Table& table, int64_t now) {
  const auto iAm = DecodeRequest<BACnetIAmRequest>(context.apdu);
  if (!iAm) return Result::route;

  const uint16_t network = context.ingress.port.networkNumber;
  const Octets sender = context.ingress.GetSenderAddress();
  table.LearnFromIAm(network, sender, *iAm, now);
  const Table::Record* entry = sender.size() == kMstpMacLength ? table.FindEntryByAddress(network, sender) : nullptr;
  if (entry) ReportIAmToSubordinateProxyPorts(network, entry->GetDeviceInstance(), sender.front(), *iAm);
  return Result::localOnly;
}

// A subordinate sends no I-Am, so another device may have taken its place.
void DeviceAddressProxy::ReportIAmToSubordinateProxyPorts(uint16_t network, uint32_t boundInstance, uint8_t mac,
                                                          const BACnetIAmRequest& iAm) {
  ForEachSubordinateProxyPort([&](BACnetStackNetworkPortMSTP& port) {
    if (port.GetNetworkNumber() == network) port.StoreHeardIAm({boundInstance, mac}, iAm);
  });
}

// Who-Is

DeviceAddressProxy::Result DeviceAddressProxy::AnswerWhoIs(RoutingContext& context, const BACnetDBDevice& device) {
  const uint16_t dnet = context.npdu.GetDestinationNetwork();
  const bool isDirected = IsForRemoteNetwork(context.npdu);
  if (isDirected && !IsProxiedNetwork(dnet)) return Result::route;
  const auto whoIs = DecodeWhoIs(context.apdu);
  if (!whoIs) return Result::route;
  context.isProxyHandled = true;
  if (context.ingress.replyAddress.empty()) return Result::route;

  std::set<uint32_t> answered;
  if (whoIs->AsksDevice(device.GetDeviceInstance())) answered.insert(device.GetDeviceInstance());
  for (const Table::Record* entry : device.GetTables().addressProxy.GetEntriesForWhoIs(*whoIs)) {
    if (entry->network == context.ingress.port.networkNumber) continue;
    QueueProxyIAm(context, entry->network, entry->mac.Get(), entry->iAm, /*isForSubordinate=*/false);
    answered.insert(entry->GetDeviceInstance());
  }
  if (!IsRangeCovered(*whoIs, answered)) SendWhoIsToProxiedNetworks(context, isDirected ? dnet : kLocalNetwork);
  return isDirected ? Result::consumed : Result::route;
}

void DeviceAddressProxy::QueueSubordinateIAms(const RoutingContext& context) {
  if (!IsRequestFor(context.apdu, UnconfirmedService::whoIs) || context.ingress.replyAddress.empty()) return;
  const BACnetDBDevice* device = layer_.GetDefaultDevice();
  if (!device || device->IsUnconfigured() || device->IsDeviceCommunicationDisabled()) return;
  const auto whoIs = DecodeWhoIs(context.apdu);
  if (!whoIs) return;

  ForEachSubordinateProxyPort([&](const BACnetStackNetworkPortMSTP& port) {
    const uint16_t network = port.GetNetworkNumber();
    if (network == context.ingress.port.networkNumber || !layer_.HasEnabledPortOnNetwork(network)) return;
    if (IsForRemoteNetwork(context.npdu) && network != context.npdu.GetDestinationNetwork()) return;
    for (const BACnetAddressBinding& binding : port.GetSubordinateAddressBindings()) {
      const Subordinate subordinate = Subordinate::Of(binding);
      const BACnetIAmRequest* iAm = port.GetSubordinateIAm(subordinate);
      if (!iAm || !whoIs->AsksDevice(subordinate.deviceInstance)) continue;
      QueueProxyIAm(context, network, subordinate.GetMacOctets(), *iAm, /*isForSubordinate=*/true);
    }
  });
}

// The table knows nothing of the devices behind the other routers of a proxied network. Each of those routers is asked
// by a unicast, which disturbs nobody else there.
void DeviceAddressProxy::SendWhoIsToProxiedNetworks(const RoutingContext& context, uint16_t onlyNetwork) {
  const BACnetNPDU& npdu = context.npdu;
  if (npdu.HasDestinationSpecifier() && npdu.GetHopCount() <= 1) return;
  const BACnetRouterPort& ingress = context.ingress.port;
  const RouterTime now = layer_.Now();
  if (!layer_.rebroadcastBudget_.Allow(ingress.portId, kWhoIsBudgetKey, kWhoIsBudgetKey.size(), now.second, now.tick,
                                       /*useTickFallback=*/true)) {
    return;
  }

  RoutingContext onward = context;
  onward.decision = {.action = RouteAction::globalBroadcast, .hopCount = kMaxHopCount, .dnet = kGlobalBroadcastNetwork};
  if (npdu.HasDestinationSpecifier()) onward.decision.hopCount = npdu.GetHopCount() - 1;

  std::set<std::pair<uint8_t, DestinationAddress>> asked;
  for (const BACnetRouterRoute& route : layer_.GetPhysicalRouter().GetRoutes()) {
    if (route.directlyConnected || route.nextHopMac.empty()) continue;
    const BACnetRouterPort* port = layer_.FindRouterPort(route.portId);
    if (!port || !port->IsEnabled() || port->portId == ingress.portId) continue;
    if (!IsProxiedNetwork(port->networkNumber)) continue;
    if (onlyNetwork != kLocalNetwork && port->networkNumber != onlyNetwork) continue;
    if (asked.emplace(port->portId, route.nextHopMac).second) {
      layer_.ForwardNpduOutPort(onward, *port, route.nextHopMac.Get());
    }
  }
}

void DeviceAddressProxy::QueueProxyIAm(const RoutingContext& context, uint16_t network, Octets mac,
                                       const BACnetIAmRequest& iAm, bool isForSubordinate) {
  if (pending_.size() >= kMaxPendingIAms) return;
  PendingIAm::Addresses addresses{.portId = context.ingress.port.portId, .network = network};
  addresses.deviceMac.Assign(mac);
  SetProxyIAmReplyAddress(context, addresses);
  if (std::ranges::find(pending_, addresses, &PendingIAm::addresses) != pending_.end()) return;
  TryAllocate([&] { pending_.push_back({addresses, iAm, isForSubordinate}); });
}

// A remote requester is answered through the router that brought its Who-Is.
void DeviceAddressProxy::SetProxyIAmReplyAddress(const RoutingContext& context, PendingIAm::Addresses& addresses) {
  const BACnetNPDU& npdu = context.npdu;
  addresses.replyMac.Assign(npdu.HasSourceSpecifier() ? context.ingress.replyAddress.Get()
                                                      : context.ingress.GetSenderAddress());
  addresses.requesterNetwork = npdu.GetSourceNetwork();
  addresses.requesterAddress.Assign(npdu.GetSourceAddress());
}

}  // namespace QVRBACnetStack
