// What a router broadcasts of itself, and of what other routers have told it.
#include "stack/encoding/Allocation.h"
#include "stack/network/BACnetNetworkLayer.h"
#include "stack/network/NpduHelpers.h"
#include "stack/network/messages/FixedMessages.h"
#include "stack/network/messages/NetworkListMessages.h"

namespace QVRBACnetStack {
namespace {

// The address under which a port's rebroadcasts are budgeted, whoever causes them.
constexpr std::array<uint8_t, 1> kRebroadcastBudgetKey{0x00};

BACnetNetworkListMessage* AttachListMessage(BACnetNPDU& npdu, NetworkMessageType type) {
  if (type == NetworkMessageType::iAmRouterToNetwork) return AttachMessage<BACnetIAmRouterToNetwork>(npdu);
  if (type == NetworkMessageType::routerBusyToNetwork) return AttachMessage<BACnetRouterBusyToNetwork>(npdu);
  return AttachMessage<BACnetRouterAvailableToNetwork>(npdu);
}

}  // namespace

// Clause 6.6.2.
void BACnetNetworkLayer::SendStartupIAmRouterToNetwork() {
  if (!CanRoute()) return;
  for (const BACnetRouterPort& port : physicalRouter_.GetPorts()) {
    if (!port.IsEnabled() || IsDataLinkAlreadyAnnounced(port)) continue;
    std::vector<uint16_t> networks;
    if (!TryAllocate([&] { networks = GetNetworksToAdvertise(port); })) {
      Log().Error("Out of memory creating an IAmRouterToNetwork for portId=[%u]", port.portId);
      continue;
    }
    if (networks.empty()) continue;

    const auto packet = BACnetPacket::CreateForDataLinkType(port.networkType);
    auto* message = packet ? AttachMessage<BACnetIAmRouterToNetwork>(packet->GetNPDU()) : nullptr;
    if (!packet) {
      Log().Error("Failed to create a packet for an IAmRouterToNetwork on networkType=[%u]",
                  AsNumber(port.networkType));
    } else if (!message) {
      Log().Error("Out of memory creating an IAmRouterToNetwork for portId=[%u]", port.portId);
    } else if (!message->AddNetworkNumbers(networks)) {
      Log().Error("Failed to add the network numbers to the start-up IAmRouterToNetwork for portId=[%u]", port.portId);
    } else if (!SendOnPort(port, *packet)) {
      Log().Error("Failed to send the start-up IAmRouterToNetwork out portId=[%u]", port.portId);
    }
  }
}

void BACnetNetworkLayer::SendStartupNetworkNumberIs() {
  for (const BACnetRouterPort& port : physicalRouter_.GetPorts()) {
    if (!port.IsEnabled() || IsDataLinkAlreadyAnnounced(port)) continue;
    const auto packet = BACnetPacket::CreateForDataLinkType(port.networkType);
    if (!packet) {
      Log().Error("Failed to create a packet for a NetworkNumberIs on networkType=[%u]", AsNumber(port.networkType));
    } else if (!AttachMessage<BACnetNetworkNumberIs>(packet->GetNPDU(), port.networkNumber,
                                                     BACnetNetworkNumberIs::Flag::configured)) {
      Log().Error("Out of memory creating a NetworkNumberIs for portId=[%u]", port.portId);
    } else if (!SendOnPort(port, *packet)) {
      Log().Error("Failed to send the start-up NetworkNumberIs out portId=[%u]", port.portId);
    }
  }
}

void BACnetNetworkLayer::RebroadcastRouterMessage(const BACnetRouterPort& ingress, NetworkMessageType type,
                                                  std::span<const uint16_t> networks) {
  if (!CanRoute()) return;
  const RouterTime now = Now();
  if (!rebroadcastBudget_.Allow(ingress.portId, kRebroadcastBudgetKey, kRebroadcastBudgetKey.size(), now.second,
                                now.tick, /*useTickFallback=*/true)) {
    Log().Notice(
        "Not re-broadcasting network layer message type=[%u] received on portId=[%u]: the router's broadcast budget is "
        "spent",
        AsNumber(type), ingress.portId);
    return;
  }

  // Room for every port first, so that no link is told twice for want of memory to note it.
  std::vector<const BACnetDataLink*> served;
  if (!TryAllocate([&] { served.reserve(physicalRouter_.GetPorts().size() + 1); })) {
    Log().Error("Out of memory");
    return;
  }
  served.push_back(GetDataLinkOf(ingress));
  for (const BACnetRouterPort& port : physicalRouter_.GetPorts()) {
    if (!port.IsEnabled() || port.portId == ingress.portId) continue;
    const BACnetDataLink* link = GetDataLinkOf(port);
    if (link && std::ranges::find(served, link) != served.end()) continue;
    if (RebroadcastOnPort(port, type, networks)) served.push_back(link);
  }
}

// The networks are none of our own, so no port is told of the one that it is on.
bool BACnetNetworkLayer::RebroadcastOnPort(const BACnetRouterPort& port, NetworkMessageType type,
                                           std::span<const uint16_t> networks) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetNetworkLayer::RebroadcastRouterMessage">;
  const auto packet = BACnetPacket::CreateForDataLinkType(port.networkType);
  if (!packet) {
    return Here().Error("Failed to create a packet to re-broadcast network layer message type=[%u] on networkType=[%u]",
                        AsNumber(type), AsNumber(port.networkType));
  }
  BACnetNetworkListMessage* message = AttachListMessage(packet->GetNPDU(), type);
  if (!message || !message->AddNetworkNumbers(networks)) {
    return Here().Error("Failed to build the re-broadcast of network layer message type=[%u] for portId=[%u]",
                        AsNumber(type), port.portId);
  }
  if (SendOnPort(port, *packet)) return true;
  return Here().Error("Failed to re-broadcast network layer message type=[%u] out portId=[%u]", AsNumber(type),
                      port.portId);
}

}  // namespace QVRBACnetStack
