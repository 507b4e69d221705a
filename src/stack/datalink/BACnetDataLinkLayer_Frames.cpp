#include "stack/apdu/BACnetConfirmedRequestPDU.h"
#include "stack/datalink/BACnetDataLinkLayer.h"
#include "stack/datalink/DataLinkKinds.h"
#include "stack/datalink/ipv4/BACnetDataLinkIPv4.h"
#include "stack/datalink/ipv6/BACnetDataLinkIPv6.h"
#include "stack/datalink/mstp/BACnetDataLinkMSTP.h"
#include "stack/datalink/sc/BACnetDataLinkSC.h"
#include "stack/log/BACnetStackLog.h"

namespace QVRBACnetStack {
namespace {

bool HasMessage(Octets frame, const LogSite& site = {}) {
  if (frame.empty()) site.Notice("No message to process");
  return !frame.empty();
}

bool Deliver(BACnetDataLink& link, Octets frame, Octets source, Octets destination, const LogSite& site = {}) {
  // MS/TP judges its source itself.
  if (source.empty() && link.GetDataLinkType() != DataLinkType::mstp) {
    site.Notice("No source connection string");
    return false;
  }
  if (link.ProcessIncomingPacket(frame, source, destination)) return true;
  return site.Error("Failed to process the incoming %s packet", NamesOf(link.GetDataLinkType()).packet);
}

}  // namespace

// In

bool BACnetDataLinkLayer::ProcessIncomingPacketForPort(Octets frame, Octets source, Octets destination,
                                                       uint32_t networkPortInstance) {
  const ReportingScope scope;
  if (!HasMessage(frame)) return false;
  BACnetDataLink* link = ResolveIncomingDataLink(networkPortInstance);
  return link && Deliver(*link, frame, source, destination);
}

BACnetDataLink* BACnetDataLinkLayer::ResolveIncomingDataLink(uint32_t networkPortInstance) {
  if (networkPortInstance == BACNET_NETWORK_PORT_DEFAULT) {
    if (std::exchange(incomingDefaultPortReported_, true)) return nullptr;
    return Log().Error(
        "ResolveIncomingDataLink: the default networkPortInstance (BACNET_NETWORK_PORT_DEFAULT) is ambiguous in a "
        "build with %zu data-link transports compiled in - call BACnetStack_AddNetworkPortObject for each port and "
        "report its instance from CallbackReceiveMessageForPort; BACNET_NETWORK_PORT_DEFAULT is only accepted in "
        "builds with exactly one data-link transport",
        std::size(kDataLinkTypes));
  }
  BACnetDataLink* link = FindDataLinkForNetworkPort(networkPortInstance);
  if (!link) link = FindMstpDataLinkForNetworkPort(networkPortInstance);
  if (!link) {
    return Log().Error(
        "ResolveIncomingDataLink: networkPortInstance=[%u] does not match any claimed Network Port's data link - "
        "refusing to guess, the frame is dropped",
        networkPortInstance);
  }
  incomingDefaultPortReported_ = false;
  return link;
}

bool BACnetDataLinkLayer::ProcessIncomingPacket(Octets frame, Octets source, Octets destination, DataLinkType type,
                                                uint32_t networkPortInstance) {
  if (!HasMessage(frame) || !IsSupported(type)) return false;
  return Deliver(ChooseIncomingDataLink(type, source, destination, networkPortInstance), frame, source, destination);
}

BACnetDataLink& BACnetDataLinkLayer::ChooseIncomingDataLink(DataLinkType type, Octets source, Octets destination,
                                                            uint32_t port) const {
  BACnetDataLink* link = nullptr;
  if (type == DataLinkType::ipv4) {
    link = FindByPort(type, port);
    if (!link) link = FindIpv4DataLinkByLocalAddress(destination);
    if (!link) link = FindIpv4DataLinkByLocalAddress(source);
  } else if (type == DataLinkType::sc) {
    link = FindSCDataLinkForConnection(AsText(destination));
    if (!link) link = FindSCDataLinkForConnection(AsText(source));
  }
  return link ? *link : *InUse(type).front();
}

bool BACnetDataLinkLayer::IsSupported(DataLinkType type, const LogSite& site) const {
  if (type <= DataLinkType::ipv6 && !InUse(type).empty()) return true;
  return site.Error("Unknown or unsupported networkType=[%u]", static_cast<unsigned>(type));
}

// Out

bool BACnetDataLinkLayer::ProcessOutgoingPacket(BACnetDBDevice* device, BACnetNetworkParameters& parameters,
                                                DataLinkType type, BACnetPacket& packet, uint32_t networkPortInstance) {
  const ReportingScope scope;  // its own lines, also when it answers a packet that came in
  lastHostSendFailed_ = false;
  lastSendRefused_ = device && BACnetDataLink::IsHeldBackByCommunicationControl(*device, packet, *callbacks_);
  if (lastSendRefused_ || !IsSupported(type)) return false;

  BACnetDataLink& link = ChooseOutgoingDataLink(type, parameters, networkPortInstance);
  link.ClearOutgoingRefused();
  if (link.ProcessOutgoingPacket(device, parameters, packet)) return true;
  lastSendRefused_ = link.IsOutgoingRefused();
  lastHostSendFailed_ = type == DataLinkType::ipv4 && link.IsSendFailed();
  return Log().Error("Failed to process the outgoing %s packet", NamesOf(type).packet);
}

BACnetDataLink& BACnetDataLinkLayer::ChooseOutgoingDataLink(DataLinkType type,
                                                            const BACnetNetworkParameters& parameters,
                                                            uint32_t port) const {
  BACnetDataLink* link = FindByPort(type, port);
  if (type == DataLinkType::sc) {
    if (!link) link = FindSCDataLinkForConnection(AsText(parameters.GetConnectionString()));
  } else if (port == BACNET_NETWORK_PORT_DEFAULT) {
    link = FindByPort(type, parameters.GetOutgoingNetworkPortInstance());
  }
  return link ? *link : *InUse(type).front();
}

BACnetDataLink* BACnetDataLinkLayer::ResolveOutgoingDataLink(uint32_t networkPortInstance) {
  const ReportingScope scope;
  if (networkPortInstance == BACNET_NETWORK_PORT_DEFAULT) {
    if (std::exchange(outgoingDefaultPortReported_, true)) return nullptr;
    return Log().Error(
        "ResolveOutgoingDataLink: the default networkPortInstance (BACNET_NETWORK_PORT_DEFAULT) is ambiguous in a "
        "build with %zu data-link transports compiled in - call BACnetStack_AddNetworkPortObject for each port and "
        "pass its instance to the Send export; BACNET_NETWORK_PORT_DEFAULT is only accepted in builds with exactly one "
        "data-link transport",
        std::size(kDataLinkTypes));
  }
  BACnetDataLink* link = FindDataLinkForNetworkPort(networkPortInstance);
  if (!link) link = FindMstpDataLinkForNetworkPort(networkPortInstance);
  if (!link) {
    return Log().Error(
        "ResolveOutgoingDataLink: networkPortInstance=[%u] does not match any claimed Network Port's data link",
        networkPortInstance);
  }
  outgoingDefaultPortReported_ = false;
  return link;
}

std::optional<size_t> BACnetDataLinkLayer::SendEncodedToIpv6(Octets frame, Octets destination, bool broadcast) {
  const bool needsResolution =
      BACnetDataLinkIPv6::IsUnicastToVmac(frame, destination) || BACnetDataLinkIPv6::IsUnicastToUnresolvedVmac(frame);
  if (broadcast || !needsResolution) return std::nullopt;
  return GetIpv6DataLink().SendEncodedPacket(frame, destination, false);
}

std::optional<size_t> BACnetDataLinkLayer::SendEncodedToMstpPort(Octets frame, Octets destination,
                                                                 uint32_t networkPortInstance, bool broadcast) {
  BACnetDataLinkMSTP* link = FindMstpDataLinkForNetworkPort(networkPortInstance);
  if (!link || !link->IsByteModeRunning()) return std::nullopt;
  return link->SendEncodedPacket(frame, destination, broadcast);
}

}  // namespace QVRBACnetStack
