#include "stack/datalink/OutgoingFrame.h"
#include "stack/datalink/ipv6/BACnetDataLinkIPv6.h"
#include "stack/datalink/ipv6/BACnetIPv6Packet.h"
#include "stack/log/BACnetStackLog.h"

namespace QVRBACnetStack {
namespace {

using enum Bvll6Function;
using HeaderBuffer = std::array<uint8_t, BACnetIPv6BVLL::kMaxHeaderLength>;

// A message without an NPDU.
Octets EncodeMessage(const BACnetIPv6BVLLHeader& message, HeaderBuffer& room) {
  return Octets(room).first(BACnetIPv6BVLL::Encode(message, 0, room));
}

}  // namespace

// Packets

bool BACnetDataLinkIPv6::ProcessOutgoingPacket(BACnetDBDevice* device, BACnetNetworkParameters& parameters,
                                               BACnetPacket& packet) {
  const ReportingScope scope;
  if (!BACnetDataLink::ProcessOutgoingPacket(device, parameters, packet)) {
    return Log().Error("Failed to do standard processing for the outgoingPacket");
  }
  if (WasDeliveredInternally()) return true;
  BACnetIPv6Packet* ipv6Packet = packet.AsIPv6Packet();
  if (!ipv6Packet) return Log().Error("The outgoing packet is not a BACnet/IPv6 packet");
  const std::optional<Ipv6Vmac> source = GetSourceVmac(device);
  if (!source) return Log().Error("Not sending: there is no device whose instance is the Source-Virtual-Address");

  BACnetNetworkParameters sending = parameters;
  const bool broadcast =
      sending.GetConnectionString().empty() || (sending.GetBroadcastFlag() && packet.IsUnconfirmedRequest());
  if (broadcast) {
    sending.ClearConnectionString();
    ipv6Packet->SetOriginalBroadcastNPDU(*source);
  } else if (!AddressUnicast(*ipv6Packet, *source, sending)) {
    return false;
  }
  return SendOutgoingPacket(sending, device, packet, broadcast) ||
         Log().Error("Failed to send the outgoing BACnet/IPv6 packet");
}

// Fills in what the table knows. The half that stays open is asked for when the frame is sent.
bool BACnetDataLinkIPv6::AddressUnicast(BACnetIPv6Packet& packet, const Ipv6Vmac& source,
                                        BACnetNetworkParameters& parameters) const {
  const Octets peer = parameters.GetConnectionString();
  Ipv6Vmac vmac;
  if (peer.size() == kIpv6VmacLength) {
    vmac = Leading<Ipv6Vmac>(peer);
    if (const std::optional<BIpv6Address> address = vmacTable_.FindAddress(vmac)) {
      parameters.SetConnectionString(*address);
      parameters.SetIpv6Vmac(vmac);
    } else if (vmac == kUnresolvedVmac) {
      return Log().Error(
          "Not sending: VMAC [FFFFFF] is the mark of a destination not yet resolved, not the VMAC of a node");
    }
  } else if (peer.size() == kIpv6MacLength) {
    vmac = parameters.HasIpv6Vmac()
               ? Leading<Ipv6Vmac>(parameters.GetIpv6Vmac())
               : vmacTable_.FindVmacByAddress(Leading<BIpv6Address>(peer)).value_or(kUnresolvedVmac);
  } else {
    return Log().Error(
        "Not sending: connectionStringLength=[%zu] is neither the %zu octets of a B/IPv6 address nor the %zu of a VMAC",
        peer.size(), kIpv6MacLength, kIpv6VmacLength);
  }
  packet.SetOriginalUnicastNPDU(source, vmac);
  return true;
}

// Frames

bool BACnetDataLinkIPv6::IsUnicastToVmac(Octets frame, Octets destination) {
  return BACnetIPv6BVLL::IsFrameOf(originalUnicastNpdu, frame) && destination.size() == kIpv6VmacLength;
}

bool BACnetDataLinkIPv6::IsUnicastToUnresolvedVmac(Octets frame) {
  return BACnetIPv6BVLL::IsFrameOf(originalUnicastNpdu, frame) &&
         Leading<Ipv6Vmac>(frame.subspan(BACnetIPv6BVLL::kTargetOffset)) == kUnresolvedVmac;
}

size_t BACnetDataLinkIPv6::SendEncodedPacket(Octets frame, Octets destination, bool broadcast) {
  if (!IsReady()) return 0;
  if (broadcast) return SendBroadcast(frame, destination);
  const bool fits = frame.size() <= BACnetPacket::kMaxFrameLength;
  if (destination.size() == kIpv6VmacLength) {
    return fits && IsUnicastToVmac(frame, destination) ? SendToVmac(frame, Leading<Ipv6Vmac>(destination)) : 0;
  }
  if (!IsUnicastToUnresolvedVmac(frame)) return BACnetDataLink::SendEncodedPacket(frame, destination, false);
  if (!fits || destination.size() != kIpv6MacLength) return 0;
  return SendToUnresolvedAddress(frame, Leading<BIpv6Address>(destination));
}

size_t BACnetDataLinkIPv6::SendBroadcast(Octets frame, Octets destination) {
  const bool hasNpdu = BACnetIPv6BVLL::IsFrameOf(originalBroadcastNpdu, frame) &&
                       frame.size() > BACnetIPv6BVLL::GetHeaderLength(originalBroadcastNpdu);
  if (hasNpdu && IsBbmd()) return BroadcastAsBbmd(frame);
  if (hasNpdu && IsRegistered() && frame.size() <= BACnetPacket::kMaxFrameLength) return BroadcastThroughBbmd(frame);
  return BACnetDataLink::SendEncodedPacket(frame, destination, true);
}

size_t BACnetDataLinkIPv6::SendToVmac(Octets frame, const Ipv6Vmac& vmac) {
  if (const auto address = vmacTable_.FindAddress(vmac))
    return BACnetDataLink::SendEncodedPacket(frame, *address, false);
  return HoldForResolution(frame, vmac) ? frame.size() : 0;
}

size_t BACnetDataLinkIPv6::SendToUnresolvedAddress(Octets frame, const BIpv6Address& address) {
  if (const auto vmac = vmacTable_.FindVmacByAddress(address)) return SendWithDestinationVmac(frame, *vmac, address);
  return HoldForResolution(frame, address) ? frame.size() : 0;
}

size_t BACnetDataLinkIPv6::SendWithDestinationVmac(Octets frame, const Ipv6Vmac& vmac, const BIpv6Address& address) {
  if (!IsReady()) return 0;
  FrameBuffer copy;
  std::copy(frame.begin(), frame.end(), copy.begin());
  std::ranges::copy(vmac, copy.begin() + BACnetIPv6BVLL::kTargetOffset);
  return BACnetDataLink::SendEncodedPacket(Octets(copy).first(frame.size()), address, false);
}

// Resolution

bool BACnetDataLinkIPv6::HoldForResolution(Octets frame, const HeldFrames::Destination& destination) {
  const ReportingScope scope;  // its own lines, also when a send holds the frame
  const std::optional<uint64_t> now = ReadClock();
  if (!now) {
    Log().Error(
        "Not sending: the peer is not resolved, and without CallbackGetSystemTime the message cannot be held while it "
        "is asked for");
    AskFor(destination);
    return false;
  }
  const HeldFrames::HoldResult held = heldFrames_.Hold(frame, destination, *now);
  if (held == HeldFrames::HoldResult::full) {
    return Log().Error("Not sending: %zu messages already wait for a VMAC to be resolved", HeldFrames::kCapacity);
  }
  if (held == HeldFrames::HoldResult::askNow) AskFor(destination);
  return true;
}

void BACnetDataLinkIPv6::SendPendingFrames(const BIpv6Address& address, const Ipv6Vmac& vmac) {
  while (const std::optional<HeldFrames::Frame> frame = heldFrames_.Release(vmac, address)) {
    if (SendWithDestinationVmac(frame->Get(), vmac, address) == frame->Get().size()) continue;
    Log().Error("Failed to send a message held for VMAC [%02X%02X%02X]", vmac[0], vmac[1], vmac[2]);
  }
}

void BACnetDataLinkIPv6::AskFor(const HeldFrames::Destination& destination) {
  if (const auto* vmac = std::get_if<Ipv6Vmac>(&destination)) {
    SendAddressResolution(*vmac);
  } else {
    SendVirtualAddressResolution(std::get<BIpv6Address>(destination));
  }
}

bool BACnetDataLinkIPv6::SendAddressResolution(const Ipv6Vmac& vmac) {
  return SendAsDefaultDevice({.function = addressResolution, .target = vmac},
                             IsRegistered() ? GetForeignDeviceBbmdAddress() : std::nullopt);
}

bool BACnetDataLinkIPv6::SendVirtualAddressResolution(const BIpv6Address& address) {
  return SendAsDefaultDevice({.function = virtualAddressResolution}, address);
}

// Messages of the link itself

bool BACnetDataLinkIPv6::SendBvlcResult(Bvll6Result code, const BIpv6Address& to) {
  if (IsIpv6Unicast(to)) return SendAsDefaultDevice({.function = result, .resultCode = code}, to);
  Log().Notice("Fyi - no BVLC-Result code=[0x%04X] for a source that is multicast or unspecified",
               static_cast<unsigned>(code));
  return true;
}

bool BACnetDataLinkIPv6::SendBvllReply(const BACnetIPv6BVLLHeader& reply, const BIpv6Address& to) {
  const auto function = static_cast<unsigned>(reply.function);
  if (!IsReady()) return Log().Error("Send message callback does not exist");
  if (!IsIpv6Unicast(to)) {
    Log().Notice("Fyi - no BVLL-IPv6 reply function=[%u] for a source that is multicast or unspecified", function);
    return true;
  }
  HeaderBuffer room;
  const Octets frame = EncodeMessage(reply, room);
  if (frame.empty()) return Log().Error("Could not build the BVLL-IPv6 reply function=[%u]", function);
  return SendToHost(frame, to);
}

bool BACnetDataLinkIPv6::SendAsDefaultDevice(BACnetIPv6BVLLHeader message, const std::optional<BIpv6Address>& to) {
  const std::optional<Ipv6Vmac> source = GetSourceVmac();
  if (!source) return false;
  message.source = *source;
  HeaderBuffer room;
  return SendToHost(EncodeMessage(message, room), to);
}

bool BACnetDataLinkIPv6::SendToHost(Octets frame, const std::optional<BIpv6Address>& to) {
  return IsReady() && BACnetDataLink::SendEncodedPacket(frame, to ? Octets(*to) : Octets(), !to) == frame.size();
}

}  // namespace QVRBACnetStack
