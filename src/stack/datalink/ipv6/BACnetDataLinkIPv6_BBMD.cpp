// Broadcast management (Annex U.4). In another mode the foreign device table is empty, so its requests are refused.

#include "stack/datalink/OutgoingFrame.h"
#include "stack/datalink/ipv6/BACnetDataLinkIPv6.h"
#include "stack/encoding/Allocation.h"

namespace QVRBACnetStack {
namespace {

// How long an entry outlives its Time-to-Live.
constexpr uint64_t kGraceSeconds = 30;
// From one IPv6 address, whatever their UDP ports.
constexpr ptrdiff_t kMaxEntriesPerIp = 128;

}  // namespace

// The tables

bool BACnetDataLinkIPv6::AddBroadcastDistributionTableEntry(const BIpv6Address& address) {
  if (!IsIpv6Unicast(address)) return Log().Error("A BDT entry must be a unicast B/IPv6 address");
  if (address == localAddress_) return Log().Error("A BBMD's BDT may not hold the BBMD's own B/IPv6 address");
  if (IsInBroadcastDistributionTable(address)) return true;
  if (broadcastDistributionTable_.size() == kMaxBroadcastDistributionTableEntries) {
    return Log().Error("The BDT already holds %zu peers; not added", kMaxBroadcastDistributionTableEntries);
  }
  if (!TryAllocate([&] { broadcastDistributionTable_.push_back(address); })) return Log().Error("Out of memory");
  return true;
}

bool BACnetDataLinkIPv6::ReserveBroadcastDistributionTable(size_t entries) {
  const size_t room = std::min(entries, kMaxBroadcastDistributionTableEntries);
  if (TryAllocate([&] { broadcastDistributionTable_.reserve(room); })) return true;
  return Log().Error("Out of memory");
}

bool BACnetDataLinkIPv6::IsInBroadcastDistributionTable(const BIpv6Address& address) const {
  return std::ranges::count(broadcastDistributionTable_, address) != 0;
}

BACnetDataLinkIPv6::ForeignDevice* BACnetDataLinkIPv6::FindForeignDevice(const BIpv6Address& address) {
  const auto entry = std::ranges::find(foreignDeviceTable_, address, &ForeignDevice::address);
  return entry == foreignDeviceTable_.end() ? nullptr : &*entry;
}

uint16_t BACnetDataLinkIPv6::GetRemainingSeconds(const ForeignDevice& entry) const {
  const std::optional<uint64_t> now = ReadClock();
  const uint64_t remaining = now ? entry.expiry - std::min(entry.expiry, *now) : entry.timeToLive + kGraceSeconds;
  return static_cast<uint16_t>(std::min<uint64_t>(remaining, UINT16_MAX));
}

bool BACnetDataLinkIPv6::AgeForeignDeviceTable(uint64_t now) {
  // A clock that was set back must not lengthen a registration.
  for (ForeignDevice& entry : foreignDeviceTable_) {
    entry.expiry = std::min(entry.expiry, now + entry.timeToLive + kGraceSeconds);
  }
  return std::erase_if(foreignDeviceTable_, [now](const ForeignDevice& entry) { return now >= entry.expiry; }) != 0;
}

// Requests of foreign devices

bool BACnetDataLinkIPv6::ProcessRegisterForeignDevice(const Received& message) {
  const bool admitted = IsBbmd() && AdmitForeignDevice(message.from, message.timeToLive);
  return SendBvlcResult(admitted ? Bvll6Result::success : Bvll6Result::registerForeignDeviceNak, message.from);
}

bool BACnetDataLinkIPv6::AdmitForeignDevice(const BIpv6Address& address, uint16_t timeToLive) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDataLinkIPv6::ProcessRegisterForeignDevice">;
  const std::optional<uint64_t> now = ReadClock();
  if (!now) {
    return Here().Error(
        "Refusing a foreign device registration: without CallbackGetSystemTime its entry could never expire");
  }
  if (!acceptFdRegistrations_ || !IsIpv6Unicast(address)) return false;

  const ForeignDevice entry{address, timeToLive, *now + timeToLive + kGraceSeconds};
  if (ForeignDevice* known = FindForeignDevice(address)) {
    *known = entry;
    return true;
  }
  if (foreignDeviceTable_.size() == kMaxForeignDeviceTableEntries) {
    return Here().Error("Refusing a foreign device registration: the FDT holds %zu entries",
                        kMaxForeignDeviceTableEntries);
  }
  const auto sharesHost = [&](const ForeignDevice& other) {
    return std::ranges::equal(Ipv6HostOf(other.address), Ipv6HostOf(address));
  };
  if (std::ranges::count_if(foreignDeviceTable_, sharesHost) >= kMaxEntriesPerIp) {
    return Here().Error(
        "Refusing a foreign device registration: its IPv6 address already holds %td entries "
        "(STACK_OPTION_MAX_FOREIGN_DEVICE_TABLE_ENTRIES_PER_IP)",
        kMaxEntriesPerIp);
  }
  if (!TryAllocate([&] { foreignDeviceTable_.push_back(entry); })) return Here().Error("Out of memory");
  return true;
}

// Anybody may ask (Annex U.4.5.4).
bool BACnetDataLinkIPv6::ProcessDeleteForeignDeviceTableEntry(const Received& message) {
  const bool deleted =
      std::erase_if(foreignDeviceTable_, [&](const ForeignDevice& entry) { return entry.address == message.address; });
  return SendBvlcResult(deleted ? Bvll6Result::success : Bvll6Result::deleteForeignDeviceTableEntryNak, message.from);
}

bool BACnetDataLinkIPv6::ProcessDistributeBroadcastToNetwork(const Received& message) {
  constexpr Bvll6Result kRefusal = Bvll6Result::distributeBroadcastToNetworkNak;
  if (!FindForeignDevice(message.from)) return SendBvlcResult(kRefusal, message.from);
  if (IsOwnVmac(message.source)) return true;
  const Audience everybodyElse{.multicast = true, .peerBbmds = true, .exceptForeignDevice = message.from};
  if (DistributeForwardedNpdu(message.source, message.from, message.npdu, everybodyElse) == 0) {
    SendBvlcResult(kRefusal, message.from);
  }
  return ProcessNpdu(message);
}

// Passing messages on

bool BACnetDataLinkIPv6::ForwardAddressResolution(const Received& message) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDataLinkIPv6::ProcessIncomingPacket">;
  const bool fromForeignDevice = FindForeignDevice(message.from);
  if (!fromForeignDevice && message.arrival == Arrival::unicast) {
    Here().Notice(
        "Fyi - Address-Resolution sent to this BBMD by unicast from a node that is not a foreign device; refused");
    return SendBvlcResult(Bvll6Result::addressResolutionNak, message.from);
  }
  std::array<uint8_t, BACnetIPv6BVLL::kMaxHeaderLength> frame;
  const BACnetIPv6BVLLHeader forwarded{.function = Bvll6Function::forwardedAddressResolution,
                                       .source = message.source,
                                       .target = message.target,
                                       .address = message.from};
  if (BACnetIPv6BVLL::Encode(forwarded, 0, frame) == 0) return false;
  const Audience audience{.multicast = fromForeignDevice, .peerBbmds = true, .exceptForeignDevice = message.from};
  if (DistributeFrame(frame, audience) != 0 || !fromForeignDevice) return true;
  return SendBvlcResult(Bvll6Result::addressResolutionNak, message.from);
}

// What came by multicast has reached this domain already; multicasting it again would loop.
void BACnetDataLinkIPv6::PassOnFromPeerBbmd(const Received& message) {
  if (message.arrival == Arrival::unicast) DistributeFrame(message.whole, {.multicast = true});
  if (message.arrival == Arrival::unknown) LogUnknownArrivalOnce();
}

void BACnetDataLinkIPv6::LogUnknownArrivalOnce() {
  if (std::exchange(unknownArrivalLogged_, true)) return;
  Log().Error(
      "BACnet/IPv6 BBMD: the host passes no destination address with received datagrams, so this BBMD cannot tell a "
      "peer's unicast from a multicast and does not pass peer BBMDs' broadcasts on; pass each datagram's destination "
      "address to the receive call");
}

size_t BACnetDataLinkIPv6::BroadcastAsBbmd(Octets frame) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDataLinkIPv6::SendEncodedPacket">;
  const size_t sent = BACnetDataLink::SendEncodedPacket(frame, {}, true);
  BACnetIPv6BVLL::Message message;
  if (!localAddress_) {
    Here().Error(
        "This BBMD's own broadcast is only multicast: its own B/IPv6 address, the Forwarded-NPDU's original source, is "
        "not known");
  } else if (BACnetIPv6BVLL::Decode(frame, message) == BACnetIPv6BVLL::DecodeResult::decoded) {
    DistributeForwardedNpdu(message.source, *localAddress_, message.npdu, {.peerBbmds = true});
  }
  return sent;
}

size_t BACnetDataLinkIPv6::DistributeForwardedNpdu(const Ipv6Vmac& source, const BIpv6Address& origin, Octets npdu,
                                                   const Audience& audience) {
  const ReportingScope scope;  // its own lines, also when a send distributes a broadcast
  FrameBuffer room;
  if (BACnetIPv6BVLL::GetHeaderLength(Bvll6Function::forwardedNpdu) + npdu.size() > room.size()) {
    return Log().Error(
        "Not forwarding: an NPDU of %zu octets makes a Forwarded-NPDU over the %zu octets the host's send callback "
        "takes",
        npdu.size(), room.size());
  }
  const size_t headerLength = BACnetIPv6BVLL::Encode(
      {.function = Bvll6Function::forwardedNpdu, .source = source, .address = origin}, npdu.size(), room);
  if (headerLength == 0) return 0;
  std::copy(npdu.begin(), npdu.end(), room.begin() + headerLength);
  return DistributeFrame(Octets(room).first(headerLength + npdu.size()), audience);
}

size_t BACnetDataLinkIPv6::DistributeFrame(Octets frame, const Audience& audience) {
  const ReportingScope scope;
  if (frame.size() > BACnetPacket::kMaxFrameLength) {
    return Log().Error("Not forwarding a BVLL-IPv6 message of %zu octets: over the %zu the host's send callback takes",
                       frame.size(), BACnetPacket::kMaxFrameLength);
  }
  size_t sent = 0;
  if (audience.multicast) {
    sent += SendToHost(frame, std::nullopt) ||
            Log().Error("Failed to multicast a forwarded BVLL-IPv6 message function=[%u]",
                        frame[BACnetIPv6BVLL::kFunctionOffset]);
  }
  for (size_t index = 0; audience.peerBbmds && index < broadcastDistributionTable_.size(); ++index) {
    const BIpv6Address& peer = broadcastDistributionTable_[index];
    if (peer == localAddress_) continue;
    sent += SendToHost(frame, peer) || Log().Error("Failed to forward a BVLL-IPv6 message to BDT entry=[%zu]", index);
  }
  for (size_t index = 0; index < foreignDeviceTable_.size(); ++index) {
    const BIpv6Address& device = foreignDeviceTable_[index].address;
    if (device == audience.exceptForeignDevice) continue;
    sent += SendToHost(frame, device) || Log().Error("Failed to forward a BVLL-IPv6 message to FDT entry=[%zu]", index);
  }
  return sent;
}

}  // namespace QVRBACnetStack
