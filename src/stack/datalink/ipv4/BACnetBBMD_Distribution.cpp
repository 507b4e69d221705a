// Who gets a copy of a broadcast (Annex J.4.5).

#include "stack/datalink/OutgoingFrame.h"
#include "stack/datalink/ipv4/BACnetBBMD.h"
#include "stack/datalink/ipv4/BACnetIPPacket.h"
#include "stack/datalink/ipv4/bvll/NpduMessages.h"
#include "stack/encoding/OctetCursor.h"
#include "stack/host/BACnetStackCallbacks.h"
#include "stack/log/BACnetStackLog.h"
#include "stack/network/BACnetNetworkParameters.h"

namespace QVRBACnetStack {
namespace {

constexpr Octets kLocalBroadcast;

// Empty when it does not fit.
Octets EncodeForwardedNpdu(const BIpAddress& origin, Octets npdu, FrameBuffer& room) {
  BACnetForwardedNPDU header;
  header.SetIpAddress(origin);
  if (!header.SetNPDULength(npdu.size()) || header.GetLength() > room.size()) return {};
  BACnetStackErrorContainer error;
  OctetWriter writer(room);
  writer.Advance(header.Encode(room, error));
  writer.Write(npdu);
  return Octets(room).first(writer.GetPosition());
}

}  // namespace

bool BACnetBBMD::CanSend() const { return callbacks_ && callbacks_->CallbackSendMessageForPort; }

size_t BACnetBBMD::Send(Octets frame, Octets destination) const {
  return callbacks_->CallbackSendMessageForPort(frame, destination, networkPortInstance_, destination.empty());
}

bool BACnetBBMD::SendCopy(Octets frame, Octets destination, const LogSite& site) const {
  return WasSentWhole(Send(frame, destination), frame, site);
}

bool BACnetBBMD::SendToForeignDevices(Octets frame, Octets except) const {
  bool allSent = true;
  for (const BACnetBVLLFDTEntry& device : fdt_) {
    if (!std::ranges::equal(device.GetIpAddress(), except)) allSent &= SendCopy(frame, device.GetIpAddress());
  }
  return allSent;
}

bool BACnetBBMD::ProcessOutgoingMessageBBMD(const BACnetNetworkParameters& received, BACnetIPPacket& packet) const {
  const ReportingScope scope;
  if (!packet.IsValid()) return Log().Error("Outgoing packet is invalid");
  if (!enabled_) return true;
  if (!callbacks_) return Log().Error("Callbacks do not exist");
  if (!CanSend()) return Log().Error("Send message callback does not exist");

  const BvllFunction function = received.GetBvllFunction();
  const Octets sender = received.GetConnectionString();
  if (function == BvllFunction::originalUnicastNpdu) return true;
  if (function == BvllFunction::forwardedNpdu && !IsForwardToDistribute(sender)) return true;

  FrameBuffer room;
  const Octets frame = EncodeFrame(packet, room);
  if (frame.empty()) return false;
  switch (function) {
    case BvllFunction::originalBroadcastNpdu:
      return DistributeLocalBroadcast(frame, sender);
    case BvllFunction::distributeBroadcastToNetwork:
      return DistributeForForeignDevice(frame, received, packet);
    case BvllFunction::forwardedNpdu:
      return DistributeForwardedBroadcast(frame, sender);
    default:
      return true;
  }
}

// From a node on our subnet

bool BACnetBBMD::DistributeLocalBroadcast(Octets frame, Octets sender) const {
  if (localSubnet_ && sender.size() >= kIpv4HostLength && !localSubnet_->Contains(HostOf(sender))) {
    Log().Notice("Original-Broadcast-NPDU from a source outside this BBMD's IP subnet; not distributed (#4506)");
    return true;
  }
  bool allSent = true;
  for (const BACnetBVLLBDTEntry& entry : bdt_) {
    if (IsPeer(entry)) allSent &= SendCopy(frame, entry.CalculateBBMDAddress());
  }
  return SendToForeignDevices(frame) && allSent;
}

// From a foreign device

bool BACnetBBMD::DistributeForForeignDevice(Octets frame, const BACnetNetworkParameters& received,
                                            BACnetIPPacket& packet) const {
  const Octets sender = received.GetConnectionString();
  if (!FindForeignDevice(sender)) {
    Log().Notice("Distribute Broadcast to Network message received from unregistered foreign device");
    return SendDistributeBroadcastToNetworkNak(received, packet);
  }
  bool allSent = true;
  for (const BACnetBVLLBDTEntry& entry : bdt_) {
    if (!entry.IsResolved()) continue;
    allSent &= IsPeer(entry) ? SendCopy(frame, entry.CalculateBBMDAddress()) : SendCopy(frame, kLocalBroadcast);
  }
  allSent &= SendToForeignDevices(frame, /*except=*/sender);
  if (!allSent) SendDistributeBroadcastToNetworkNak(received, packet);
  return allSent;
}

bool BACnetBBMD::SendDistributeBroadcastToNetworkNak(const BACnetNetworkParameters& received,
                                                     BACnetIPPacket& packet) const {
  const ReportingScope scope;
  if (!CanSend()) return false;
  const Octets sender = received.GetConnectionString();
  if (sender.size() != kIpv4MacLength) {
    return Log().Error("cannot NAK a Distribute-Broadcast-To-Network from a [%zu]-octet source", sender.size());
  }
  packet.SetValid(packet.GetBVLL().SetResultCode(BvlcResultCode::distributeBroadcastToNetworkNak));
  std::array<uint8_t, BACnetBVLLBase::kHeaderLength + sizeof(BvlcResultCode)> room;
  const Octets frame = EncodeFrame(packet, room);
  return !frame.empty() && SendCopy(frame, sender);
}

// From another BBMD

bool BACnetBBMD::IsInOwnSubnet(Octets sender, const BACnetBVLLBDTEntry& host) const {
  return localSubnet_.value_or(host.GetSubnet()).Contains(HostOf(sender));
}

bool BACnetBBMD::IsForwardToDistribute(Octets sender) const {
  const BACnetBVLLBDTEntry* host = GetHostBDTEntryPtr();
  if (!host || IsOwnAddress(sender)) return false;
  // Our subnet has heard it; only the foreign devices have not.
  if (IsInOwnSubnet(sender, *host)) return !fdt_.empty();

  // A peer may send from another port than the one on which it listens.
  const auto isSender = [&](const BACnetBVLLBDTEntry& entry) {
    return IsPeer(entry) && HostOf(entry.GetHostIpAddress()) == HostOf(sender);
  };
  if (std::ranges::any_of(bdt_, isSender)) return true;
  Log().Notice("Forwarded-NPDU from a source that is not a BDT peer; not distributed");
  return false;
}

bool BACnetBBMD::DistributeForwardedBroadcast(Octets frame, Octets sender) const {
  const BACnetBVLLBDTEntry& host = bdt_[hostIndex_];
  // With this mask the peers send to us alone, and not to our subnet.
  const bool isSecondHop = host.GetSubnet().mask == kIpv4AllOnes && !IsInOwnSubnet(sender, host);
  const bool subnetServed = !isSecondHop || SendCopy(frame, kLocalBroadcast);
  return SendToForeignDevices(frame) && subnetServed;
}

// From this node

bool BACnetBBMD::DistributeLocallyOriginatedBroadcast(Octets npdu) const {
  if (!enabled_) return true;
  if (npdu.empty()) return Log().Error("no NPDU to distribute");
  if (!CanSend()) return Log().Error("Send message callback does not exist");
  const BACnetBVLLBDTEntry* host = GetHostBDTEntryPtr();
  if (!host) return true;
  if (!host->IsResolved()) return Log().Error("failed to read this BBMD's own B/IP address");

  FrameBuffer room;
  const Octets frame = EncodeForwardedNpdu(host->GetHostIpAddress(), npdu, room);
  if (frame.empty()) return Log().Error("NPDU of %zu octets is too long to forward", npdu.size());
  bool allSent = true;
  for (size_t index = 0; index < bdt_.size(); ++index) {
    if (!IsPeer(bdt_[index]) || Send(frame, bdt_[index].CalculateBBMDAddress()) == frame.size()) continue;
    allSent = Log().Error("failed to forward this BBMD's own broadcast to BDT entry [%zu]", index);
  }
  for (size_t index = 0; index < fdt_.size(); ++index) {
    if (Send(frame, fdt_[index].GetIpAddress()) == frame.size()) continue;
    allSent = Log().Error("failed to forward this BBMD's own broadcast to foreign device [%zu]", index);
  }
  return allSent;
}

}  // namespace QVRBACnetStack
