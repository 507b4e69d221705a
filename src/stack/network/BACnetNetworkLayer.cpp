// Set-up, the periodic step, and the send side.
#include "stack/network/BACnetNetworkLayer.h"

#include "stack/database/BACnetDatabase.h"
#include "stack/datalink/BACnetDataLinkLayer.h"
#include "stack/host/BACnetStackCallbacks.h"
#include "stack/network/proxy/DeviceAddressProxy.h"

namespace QVRBACnetStack {

BACnetNetworkLayer::BACnetNetworkLayer() : addressProxy_(std::make_unique<DeviceAddressProxy>(*this)) {}

// Defined here and not in the header, where DeviceAddressProxy is only declared: the unique_ptr
// needs the complete type to delete it.
BACnetNetworkLayer::~BACnetNetworkLayer() = default;

// Only the addresses are kept, so both objects must outlive this layer. Now() uses the callbacks
// without a null check.
void BACnetNetworkLayer::InitializeServices(const BACnetStackCallbacks& callbacks, BACnetDatabase& database) {
  callbacks_ = &callbacks;
  database_ = &database;
}

BACnetDBDevice* BACnetNetworkLayer::GetDefaultDevice() const {
  return database_ ? database_->GetDefaultDevice() : nullptr;
}

RouterTime BACnetNetworkLayer::Now() const {
  return {callbacks_->Now(), tickCount_, static_cast<bool>(callbacks_->CallbackGetSystemTime)};
}

void BACnetNetworkLayer::Loop() {
  // Counted before the early return below, so the ticks advance on a node that does not route as
  // well.
  ++tickCount_;
  BACnetDBDevice* device = GetDefaultDevice();
  // Keeps the device's flag in step with the routing state, and writes only when the two differ.
  if (device && device->IsDeviceAddressProxyEnabled() != IsRouting()) device->SetDeviceAddressProxyEnabled(IsRouting());
  // Without routing the rest of the tick is skipped, the ageing of routes and held messages
  // included. CanRoute() also guarantees the data link layer that is used further down without a
  // check.
  if (!CanRoute()) return addressProxy_->DropPendingIAms();

  if (physicalRouter_.IsStartupAnnouncementPending()) {
    // Cleared before sending, so the announcements are attempted once and not repeated every tick
    // if sending fails.
    physicalRouter_.SetStartupAnnouncementPending(false);
    SendStartupIAmRouterToNetwork();
    SendStartupNetworkNumberIs();
  }
  // Read once, so that all steps of this tick measure against the same time.
  const RouterTime now = Now();
  physicalRouter_.ExpireBusyRoutes(now);
  physicalRouter_.AgeLearnedNextHops(now);
  addressProxy_->LoopDeviceAddressProxy(now);
  dataLinkLayer_->RebindRouterPorts();
  RetryDeferredSearches(now);
  ExpireHeldMessages(now);
}

// Sending

bool BACnetNetworkLayer::PrepareOutgoingNPDU(const BACnetNetworkParameters& parameters, const BACnetDBDevice* device,
                                             BACnetNPDU& npdu) const {
  if (npdu.IsValid()) return true;
  if (!device) {
    if (npdu.SetFromOnlyNetworkParameters(parameters)) return true;
    return Log().Error("Failed to set the outgoing NPDU from the using just the networkParameters");
  }

  const uint32_t instance = device->GetDeviceInstance();
  const uint16_t virtualNetwork = virtualRouter_.GetVirtualNetworkNumber(instance);
  // The lookup yields kLocalNetwork for a device that is on no virtual network.
  const bool isVirtual = virtualNetwork != kLocalNetwork;
  if (!npdu.SetFromNetworkParameters(parameters, isVirtual)) {
    return Log().Error("Failed to set the outgoing NPDU from the networkParameters");
  }
  // A virtual device sits behind our router, so its messages must name its network and address as
  // the source for answers to find it.
  if (isVirtual && !npdu.SetSource(virtualNetwork, BACnetVirtualRouter::EncodeDeviceAddress(instance).Get())) {
    return Log().Error("Unable to set the source destination address for the outgoing message");
  }
  // A router that was asked at its address on another of its networks answers from there, or the answer would match
  // no request.
  const bool isAnswer = !parameters.HasDestination() && !parameters.GetDestinationAddress().empty();
  if (isAnswer && !isVirtual && IsRouterPortNetwork(parameters.GetDestinationNetwork())) {
    // For an answer, the parameters still hold the address at which the request reached us, so
    // that destination becomes the source. A virtual device is excluded above because its source
    // is already set.
    npdu.SetSource(parameters.GetDestinationNetwork(), parameters.GetDestinationAddress());
  }
  npdu.SetNetworkPriority(parameters.GetNpduPriority());
  return true;
}

std::optional<ClientRoute> BACnetNetworkLayer::ResolveClientRoute(uint16_t network) const {
  // A network on one of our own ports is reached directly and needs no router, so it has no client
  // route.
  if (!CanRoute() || !IsNetworkNumber(network) || IsRouterPortNetwork(network)) return std::nullopt;
  const BACnetRouterPort* port = physicalRouter_.GetRoutePort(network);
  if (!port || (port->networkType != DataLinkType::ipv4 && port->networkType != DataLinkType::mstp)) {
    return std::nullopt;
  }

  ClientRoute route{port->networkType};
  // Without a data link for the port, the route keeps its default network port instance.
  if (const BACnetDataLink* link = GetDataLinkOf(*port)) route.networkPortInstance = link->GetNetworkPortInstance();
  route.routerMac.Assign(physicalRouter_.GetNextHopMac(network));
  return route;
}

bool BACnetNetworkLayer::EnqueueInternalDelivery(Octets frame) {
  if (frame.empty()) return false;
  // With 63 frames waiting one more is taken; at 64 the new frame is refused and the waiting ones
  // stay.
  if (internalDeliveries_.size() >= kMaxInternalDeliveries) {
    return Log().Error("the internal delivery queue is full (%u); the message between co-hosted devices is not sent",
                       kMaxInternalDeliveries);
  }
  // Copies the octets, so the caller may reuse its buffer at once.
  return TryAllocate([&] { internalDeliveries_.emplace_back(frame.begin(), frame.end()); });
}

BACnetNetworkLayer::InternalDeliveries BACnetNetworkLayer::TakeInternalDeliveries() {
  // Leaves an empty queue behind, so frames added while the caller works through this batch wait
  // for the next one.
  return std::exchange(internalDeliveries_, {});
}

// Virtual networks

bool BACnetNetworkLayer::AddVirtualNetwork(uint16_t network) {
  // A network number must lead to one place only, either a router port or a virtual network.
  if (physicalRouter_.IsDirectlyConnectedNetwork(network)) {
    return Log().Error("Cannot add virtual network=[%u]: a router port serves it", network);
  }
  if (!virtualRouter_.AddVirtualNetwork(network)) return false;
  RequestVirtualRouterAnnouncements();
  return true;
}

std::vector<uint16_t> BACnetNetworkLayer::CollectVirtualNetworkNumbers() const {
  std::vector<uint16_t> numbers;
  for (const auto& [number, devices] : GetVirtualNetworks()) numbers.push_back(number);
  return numbers;
}

bool BACnetNetworkLayer::IsForHostedVirtualDevice(const BACnetNPDU& npdu) const {
  return virtualRouter_.FindVirtualDevice(npdu.GetDestinationNetwork(), npdu.GetDestinationAddress()).has_value();
}

bool BACnetNetworkLayer::IsBetweenVirtualDevices(const BACnetNPDU& npdu) const {
  // Both parts must match: the same address octets on networks 100 and 200 are two different
  // devices.
  const bool isToItself = npdu.GetDestinationNetwork() == npdu.GetSourceNetwork() &&
                          std::ranges::equal(npdu.GetDestinationAddress(), npdu.GetSourceAddress());
  return IsVirtualNetwork(npdu.GetSourceNetwork()) && !isToItself && IsForHostedVirtualDevice(npdu);
}

bool BACnetNetworkLayer::IsFromMainDeviceToVirtualDevice(const BACnetNPDU& npdu) const {
  // Our virtual devices send with a source specifier, so an NPDU of our own without one comes from
  // the main device.
  return !npdu.HasSourceSpecifier() && IsForHostedVirtualDevice(npdu);
}

}  // namespace QVRBACnetStack
