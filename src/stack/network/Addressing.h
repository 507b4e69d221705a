#pragma once

#include <cstdint>

#include "stack/encoding/InlineOctets.h"
#include "stack/host/HostValues.h"

namespace QVRBACnetStack {

enum class DataLinkType : uint8_t { ipv4 = 0, mstp = 1, sc = 2, ipv6 = 3 };

// Clause 6.2.2.
enum class NetworkPriority : uint8_t { normal, urgent, criticalEquipment, lifeSafety };

// The functions of the BACnet/IP virtual link layer (Annex J.2).
enum class BvllFunction : uint8_t {
  result = 0x00,
  writeBroadcastDistributionTable = 0x01,
  readBroadcastDistributionTable = 0x02,
  readBroadcastDistributionTableAck = 0x03,
  forwardedNpdu = 0x04,
  registerForeignDevice = 0x05,
  readForeignDeviceTable = 0x06,
  readForeignDeviceTableAck = 0x07,
  deleteForeignDeviceTableEntry = 0x08,
  distributeBroadcastToNetwork = 0x09,
  originalUnicastNpdu = 0x0A,
  originalBroadcastNpdu = 0x0B,
};

inline constexpr uint16_t kLocalNetwork = 0;
inline constexpr uint16_t kGlobalBroadcastNetwork = 0xFFFF;

// A number that names one network: 1 to 65534.
constexpr bool IsNetworkNumber(uint32_t network) {
  return network > kLocalNetwork && network < kGlobalBroadcastNetwork;
}

inline constexpr uint8_t kMaxHopCount = 255;
inline constexpr unsigned BACNET_NPDU_MAX_DLEN = 7;
inline constexpr unsigned BACNET_NPDU_MAX_SLEN = 6;

// MAC addresses, by data link.
inline constexpr size_t kIpv4HostLength = 4;
inline constexpr size_t kIpv4MacLength = 6;  // host and UDP port
inline constexpr size_t kMstpMacLength = 1;
inline constexpr uint8_t kMstpBroadcastMac = 0xFF;
inline constexpr size_t kScVmacLength = 6;
inline constexpr size_t kIpv6VmacLength = 3;
inline constexpr size_t kIpv6HostLength = 16;
inline constexpr size_t kIpv6MacLength = 18;  // host and UDP port

// The address under which a data link reaches a peer: a MAC, or for BACnet/SC the name of a WebSocket.
using ConnectionString = InlineOctets<kMaxConnectionStringLength>;
using DestinationAddress = InlineOctets<BACNET_NPDU_MAX_DLEN>;
using SourceAddress = InlineOctets<BACNET_NPDU_MAX_SLEN>;

// The leading octets of a peer's address that identify it to a rate limiter. An IP peer chooses its UDP port freely,
// so the port does not count.
constexpr size_t GetSourceIdentityLength(DataLinkType type, size_t addressLength) {
  if (type == DataLinkType::ipv4) return std::min(addressLength, kIpv4HostLength);
  if (type == DataLinkType::ipv6) return std::min(addressLength, kIpv6HostLength);
  return addressLength;
}

}  // namespace QVRBACnetStack
