#include "stack/datalink/ipv6/BACnetDataLinkIPv6.h"
#include "stack/datalink/ipv6/BACnetIPv6Packet.h"

namespace QVRBACnetStack {
namespace {

using enum Bvll6Function;

// One multicast of these would draw an answer from every node.
bool IsOnlySentByUnicast(Bvll6Function function) {
  return function == virtualAddressResolution || function == registerForeignDevice ||
         function == deleteForeignDeviceTableEntry || function == distributeBroadcastToNetwork;
}

}  // namespace

bool BACnetDataLinkIPv6::ProcessIncomingPacket(Octets frame, Octets source, Octets destination) {
  if (frame.empty()) return Log().Error("Buffer is NULL or empty");
  if (source.size() != kIpv6MacLength) {
    return Log().Error("Invalid sourceConnectionString for BACnet/IPv6: the B/IPv6 address is %zu octets",
                       kIpv6MacLength);
  }
  Received message{{}, Leading<BIpv6Address>(source), Arrival::unknown};
  if (const auto result = BACnetIPv6BVLL::Decode(frame, message); result != BACnetIPv6BVLL::DecodeResult::decoded) {
    return Log().Error("Dropping a datagram that is not a BVLL-IPv6 message, decodeResult=[%u]",
                       static_cast<unsigned>(result));
  }
  if (destination.size() == kIpv6HostLength || destination.size() == kIpv6MacLength) {
    if (IsIpv6Multicast(destination)) message.arrival = Arrival::multicast;
    if (IsIpv6Unicast(destination)) message.arrival = Arrival::unicast;
  }

  if (message.arrival == Arrival::multicast && IsOnlySentByUnicast(message.function)) {
    Log().Notice(
        "Fyi - BVLL-IPv6 function=[%u] arrived on a multicast group; it is sent by unicast, so it is dropped "
        "unanswered",
        static_cast<unsigned>(message.function));
    return true;
  }
  return Dispatch(message);
}

bool BACnetDataLinkIPv6::Dispatch(const Received& message) {
  switch (message.function) {
    case result:
      return ProcessResult(message);
    case originalUnicastNpdu:
      return ProcessOriginalUnicastNpdu(message);
    case originalBroadcastNpdu:
      return ProcessOriginalBroadcastNpdu(message);
    case addressResolution:
      return ProcessAddressResolution(message);
    case forwardedAddressResolution:
      return ProcessForwardedAddressResolution(message);
    case addressResolutionAck:
    case virtualAddressResolutionAck:
      return ProcessResolutionAnswer(message);
    case virtualAddressResolution:
      return ProcessVirtualAddressResolution(message);
    case forwardedNpdu:
      return ProcessForwardedNpdu(message);
    case registerForeignDevice:
      return ProcessRegisterForeignDevice(message);
    case deleteForeignDeviceTableEntry:
      return ProcessDeleteForeignDeviceTableEntry(message);
    case distributeBroadcastToNetwork:
      return ProcessDistributeBroadcastToNetwork(message);
  }
  return true;
}

bool BACnetDataLinkIPv6::ProcessResult(const Received& message) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDataLinkIPv6::ProcessIncomingPacket">;
  if (message.from != GetForeignDeviceBbmdAddress() || !ProcessRegistrationAnswer(message.resultCode)) {
    Here().Notice("Fyi - BVLC-Result code=[0x%04X] received", static_cast<unsigned>(message.resultCode));
  }
  return true;
}

// NPDUs

bool BACnetDataLinkIPv6::ProcessOriginalUnicastNpdu(const Received& message) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDataLinkIPv6::ProcessIncomingPacket">;
  if (IsOwnVmac(message.target)) return ProcessNpdu(message);
  Here().Notice("Fyi - Original-Unicast-NPDU for VMAC [%02X%02X%02X], which is not a device here; discarded",
                message.target[0], message.target[1], message.target[2]);
  return true;
}

bool BACnetDataLinkIPv6::ProcessOriginalBroadcastNpdu(const Received& message) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDataLinkIPv6::ProcessIncomingPacket">;
  if (IsOwnVmac(message.source)) return true;  // the group echoes our own
  if (IsBbmd() && message.arrival == Arrival::unicast) {
    Here().Notice("Fyi - Original-Broadcast-NPDU sent to this BBMD by unicast; delivered, not forwarded");
  } else if (IsBbmd()) {
    DistributeForwardedNpdu(message.source, message.from, message.npdu, {.peerBbmds = true});
  }
  return ProcessNpdu(message);
}

bool BACnetDataLinkIPv6::ProcessForwardedNpdu(const Received& message) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDataLinkIPv6::ProcessIncomingPacket">;
  if (IsOwnVmac(message.source) || !IsIpv6Unicast(message.address)) return true;
  if (mode_ == IPMode::foreign && message.from != GetForeignDeviceBbmdAddress()) {
    Here().Notice("Fyi - Forwarded-NPDU to a foreign device from a B/IPv6 address that is not its BBMD; discarded");
    return true;
  }
  if (IsBbmd()) {
    if (!IsInBroadcastDistributionTable(message.from)) {
      Here().Notice("Fyi - Forwarded-NPDU from a B/IPv6 address that is not in the BDT; discarded");
      return true;
    }
    PassOnFromPeerBbmd(message);
  }
  return ProcessNpdu(message);
}

// The sender is learned only from an NPDU that decodes, and before its answer leaves.
bool BACnetDataLinkIPv6::ProcessNpdu(const Received& message) {
  const auto originOf = [](const Received& received) -> const BIpv6Address& {
    return received.function == forwardedNpdu ? received.address : received.from;
  };
  BACnetNetworkParameters parameters;
  parameters.SetConnectionString(originOf(message));
  parameters.SetDataLinkType(DataLinkType::ipv6);
  parameters.SetIpv6Vmac(message.source);
  parameters.SetBroadcast(message.function != originalUnicastNpdu);
  StampNetworkParameters(parameters);

  BACnetIPv6Packet incoming;
  BACnetIPv6Packet outgoing;
  return ProcessReceivedNpdu(message.npdu, incoming, parameters, outgoing, [this, &message, originOf] {
    if (!IsOwnVmac(message.source))
      LearnVmacEntry(message.source, originOf(message), message.function == forwardedNpdu);
  });
}

// Address resolution

bool BACnetDataLinkIPv6::ProcessAddressResolution(const Received& message) {
  if (IsRivalForRandomVmac(message.source, message.from)) {
    // The answer to its duplicate check makes the other node draw again.
    return message.target != message.source || AcknowledgeAddressResolution(message, message.from);
  }
  if (IsOwnVmac(message.source)) return true;
  LearnVmacEntry(message.source, message.from);
  if (IsOwnVmac(message.target)) return AcknowledgeAddressResolution(message, message.from);
  return !IsBbmd() || ForwardAddressResolution(message);
}

bool BACnetDataLinkIPv6::ProcessForwardedAddressResolution(const Received& message) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDataLinkIPv6::ProcessIncomingPacket">;
  const BIpv6Address& asker = message.address;
  if (IsRivalForRandomVmac(message.source, asker)) {
    return message.target != message.source || !IsIpv6Unicast(asker) || AcknowledgeAddressResolution(message, asker);
  }
  if (IsOwnVmac(message.source)) return true;
  if (IsOwnVmac(message.target)) {
    if (IsIpv6Unicast(asker)) return AcknowledgeAddressResolution(message, asker);
    Here().Error(
        "Not answering a Forwarded-Address-Resolution whose Original-Source-B/IPv6-Address is multicast or "
        "unspecified");
  } else if (IsBbmd() && IsInBroadcastDistributionTable(message.from)) {
    PassOnFromPeerBbmd(message);
  }
  return true;
}

bool BACnetDataLinkIPv6::AcknowledgeAddressResolution(const Received& request, const BIpv6Address& asker) {
  return SendBvllReply({.function = addressResolutionAck, .source = request.target, .target = request.source}, asker);
}

bool BACnetDataLinkIPv6::ProcessVirtualAddressResolution(const Received& message) {
  if (!IsOwnVmac(message.source)) LearnVmacEntry(message.source, message.from);
  const std::optional<Ipv6Vmac> own = GetSourceVmac();
  return !own || SendBvllReply({.function = virtualAddressResolutionAck, .source = *own, .target = message.source},
                               message.from);
}

bool BACnetDataLinkIPv6::ProcessResolutionAnswer(const Received& message) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDataLinkIPv6::ProcessIncomingPacket">;
  // A forged multicast source would otherwise draw the held unicasts to a whole group.
  if (!IsOwnVmac(message.target) || !IsIpv6Unicast(message.from)) return true;
  if (message.function == addressResolutionAck && IsRivalForRandomVmac(message.source, message.from)) {
    Here().Notice("Fyi - another node answered for this node's random instance VMAC; generating another (Annex H.7.2)");
    GenerateRandomInstanceVmac();
    return true;
  }
  if (IsOwnVmac(message.source)) return true;
  // A full table does not keep the waiting frames from their peer.
  if (!LearnVmacEntry(message.source, message.from)) SendPendingFrames(message.from, message.source);
  return true;
}

}  // namespace QVRBACnetStack
