// A node that hosts virtual networks without being a router announces them on each of its Network Ports.
#include <algorithm>

#include "stack/database/BACnetDBDevice.h"
#include "stack/datalink/BACnetDataLinkLayer.h"
#include "stack/datalink/sc/BACnetDataLinkSC.h"
#include "stack/network/BACnetNetworkLayer.h"
#include "stack/network/NpduHelpers.h"
#include "stack/network/messages/FixedMessages.h"
#include "stack/network/messages/NetworkListMessages.h"
#include "stack/objects/ports/BACnetStackNetworkPortBase.h"

namespace QVRBACnetStack {
namespace {

// Only BACnet/SC can fail here, when the hub URI or the virtual address is not accepted. The hub
// URI is ignored for the other link types.
std::optional<BACnetNetworkParameters> AddressLocalBroadcast(DataLinkType type, Octets hubUri) {
  BACnetNetworkParameters parameters;
  parameters.SetDataLinkType(type);
  parameters.SetBroadcast(true);
  if (type == DataLinkType::ipv4) parameters.SetBvllFunction(BvllFunction::originalBroadcastNpdu);
  if (type == DataLinkType::sc &&
      !(parameters.SetConnectionString(hubUri) && parameters.SetOriginatingVirtualAddress(kBroadcastVmac))) {
    return std::nullopt;
  }
  return parameters;
}

// A number that was merely learned, or is not a valid network number, gives no value, so that
// NetworkNumberIs claims "configured" only for a number that was set on this node.
std::optional<uint16_t> GetConfiguredNetworkNumber(const BACnetDataLink& link) {
  const BACnetDBDevice* device = link.FindClaimingDevice();
  const auto* port = device ? device->FindState<BACnetStackNetworkPortBase>(link.GetNetworkPortInstance()) : nullptr;
  if (!port || port->GetNetworkNumberQuality() != NetworkNumberQuality::configured) return std::nullopt;
  return IsNetworkNumber(port->GetNetworkNumber()) ? std::optional(port->GetNetworkNumber()) : std::nullopt;
}

}  // namespace

// Meant to be called again and again: it returns at once when nothing is owed, and each part stays
// owed until a link is ready for it.
void BACnetNetworkLayer::LoopVirtualRouterAnnouncements() {
  VirtualAnnouncements& owed = virtualAnnouncements_;
  if (!owed.ipv4AndMstpPending && !owed.scPending) return;
  // If the router's start-up announcement is still pending, it will include the virtual networks
  // and nothing is sent here. If it has already gone out, it is sent again so that they are heard
  // of. Either way both debts are settled.
  if (IsRouting()) {
    // A router's own announcement lists them.
    if (!physicalRouter_.IsStartupAnnouncementPending()) SendStartupIAmRouterToNetwork();
    owed.ipv4AndMstpPending = owed.scPending = false;
    return;
  }
  if (!dataLinkLayer_) return;
  if (owed.scPending) AnnounceVirtualNetworksToHubs();
  if (owed.ipv4AndMstpPending) AnnounceVirtualNetworksOnIpv4AndMstp();
}

// This stays pending, for a link that reaches its hub later or comes to serve another port; with no virtual network
// to announce it is done.
void BACnetNetworkLayer::AnnounceVirtualNetworksToHubs() {
  // Holds, for each SC link index, the Network Port instance last announced for. The count is
  // limited by both the links and this array, so neither is read past its end.
  auto& announcedPorts = virtualAnnouncements_.announcedScPorts;
  const size_t count = std::min(dataLinkLayer_->GetSCDataLinkCount(), announcedPorts.size());
  // A link owes an announcement when it is claimed, is connected to a hub, and was not yet
  // announced for its present port. A reconnect as port 3 owes nothing, but a change from port 3
  // to port 4 does.
  const auto owesAnnouncement = [&](size_t index) {
    const BACnetDataLinkSC& link = *dataLinkLayer_->GetSCDataLink(index);
    return link.IsClaimed() && !link.GetHubConnector().GetConnectedHubUri().empty() &&
           announcedPorts[index] != link.GetNetworkPortInstance();
  };
  bool owed = false;
  // This first pass avoids collecting the network numbers on every call while no link is ready.
  for (size_t index = 0; index < count; ++index) owed = owed || owesAnnouncement(index);
  if (!owed) return;
  if (CollectVirtualNetworkNumbers().empty()) {
    virtualAnnouncements_.scPending = false;
    return;
  }
  for (size_t index = 0; index < count; ++index) {
    if (!owesAnnouncement(index)) continue;
    const BACnetDataLinkSC& link = *dataLinkLayer_->GetSCDataLink(index);
    SendVirtualRouterStartupAnnouncementOnPort(link, AsOctets(link.GetHubConnector().GetConnectedHubUri()));
    announcedPorts[index] = link.GetNetworkPortInstance();
  }
}

// Waits until at least one IPv4 or MS/TP link is claimed, then announces on all that are claimed
// at that moment. Unlike the hub announcements this happens once, so a link claimed later is not
// covered.
void BACnetNetworkLayer::AnnounceVirtualNetworksOnIpv4AndMstp() {
  const auto claimed = [](const auto& link) { return link->IsClaimed(); };
  const bool anyClaimed = std::ranges::any_of(dataLinkLayer_->GetDataLinks(DataLinkType::ipv4), claimed) ||
                          std::ranges::any_of(dataLinkLayer_->GetDataLinks(DataLinkType::mstp), claimed);
  if (!anyClaimed) return;
  if (CollectVirtualNetworkNumbers().empty()) {
    virtualAnnouncements_.ipv4AndMstpPending = false;
    return;
  }
  for (const DataLinkType type : {DataLinkType::ipv4, DataLinkType::mstp}) {
    for (const auto& link : dataLinkLayer_->GetDataLinks(type)) {
      if (!link->IsClaimed()) continue;
      SendVirtualRouterStartupAnnouncementOnPort(*link);
      // Clearing the flag does not end the loops; the remaining claimed links still get their
      // announcement in this call.
      virtualAnnouncements_.ipv4AndMstpPending = false;
    }
  }
}

// Sends up to two broadcasts: the list of virtual networks, then the number of the link's own
// network. They are independent, so the second is still tried when the first could not be built or
// sent.
void BACnetNetworkLayer::SendVirtualRouterStartupAnnouncementOnPort(const BACnetDataLink& link, Octets hubUri) {
  const DataLinkType type = link.GetDataLinkType();
  const uint32_t port = link.GetNetworkPortInstance();
  const auto broadcast = AddressLocalBroadcast(type, hubUri);
  if (!broadcast) {
    Log().Error("Failed to address the virtual router's start-up announcement to the hub of network port [%u]", port);
    return;
  }
  const auto send = [&](BACnetPacket& packet) {
    // The addressing is copied for each send, so that the second message starts from the same
    // unchanged parameters as the first.
    BACnetNetworkParameters parameters = *broadcast;
    packet.SetValid(true);
    return dataLinkLayer_->ProcessOutgoingPacket(nullptr, parameters, type, packet, port);
  };

  auto packet = BACnetPacket::CreateForDataLinkType(type);
  auto* networks = packet ? AttachMessage<BACnetIAmRouterToNetwork>(packet->GetNPDU()) : nullptr;
  if (!networks || !networks->AddNetworkNumbers(CollectVirtualNetworkNumbers())) {
    Log().Error("Failed to build the virtual router's start-up IAmRouterToNetwork for network port [%u]", port);
  } else if (!send(*packet)) {
    Log().Error("Failed to send the virtual router's start-up IAmRouterToNetwork on network port [%u]", port);
  }

  const auto number = GetConfiguredNetworkNumber(link);
  // Without a configured number there is nothing to assert about this network, and the list of
  // virtual networks stands alone.
  if (!number) return;
  packet = BACnetPacket::CreateForDataLinkType(type);
  if (!packet ||
      !AttachMessage<BACnetNetworkNumberIs>(packet->GetNPDU(), *number, BACnetNetworkNumberIs::Flag::configured)) {
    Log().Error("Out of memory building the virtual router's start-up NetworkNumberIs for network port [%u]", port);
  } else if (!send(*packet)) {
    Log().Error("Failed to send the virtual router's start-up NetworkNumberIs on network port [%u]", port);
  }
}

}  // namespace QVRBACnetStack
