// The messages of the BACnet/IPv6 virtual link layer (Annex U.2):
//
//   | 0x82 | function | length of the whole (2) | source VMAC (3) | the function's own fields | NPDU, for some |

#pragma once

#include <optional>

#include "stack/datalink/ipv6/BIpv6Address.h"

namespace QVRBACnetStack {

enum class Bvll6Function : uint8_t {
  result = 0x00,
  originalUnicastNpdu = 0x01,
  originalBroadcastNpdu = 0x02,
  addressResolution = 0x03,
  forwardedAddressResolution = 0x04,
  addressResolutionAck = 0x05,
  virtualAddressResolution = 0x06,
  virtualAddressResolutionAck = 0x07,
  forwardedNpdu = 0x08,
  registerForeignDevice = 0x09,
  deleteForeignDeviceTableEntry = 0x0A,
  distributeBroadcastToNetwork = 0x0C,
};

enum class Bvll6Result : uint16_t {
  success = 0x0000,
  addressResolutionNak = 0x0030,
  registerForeignDeviceNak = 0x0090,
  deleteForeignDeviceTableEntryNak = 0x00A0,
  distributeBroadcastToNetworkNak = 0x00C0,
};

// A message without its NPDU. A function leaves the fields that it lacks zero.
struct BACnetIPv6BVLLHeader {
  Bvll6Function function{};
  Ipv6Vmac source{};
  Ipv6Vmac target{};       // the destination, or the VMAC asked for
  BIpv6Address address{};  // the original source, or the table entry to delete
  Bvll6Result resultCode{};
  uint16_t timeToLive = 0;  // seconds
};

namespace BACnetIPv6BVLL {

inline constexpr uint8_t kType = 0x82;
inline constexpr size_t kFunctionOffset = 1;
inline constexpr size_t kTargetOffset = 7;
inline constexpr size_t kMaxHeaderLength = 28;

// A received message, with views into its datagram.
struct Message : BACnetIPv6BVLLHeader {
  Octets whole;  // up to its own length: a datagram may be longer
  Octets npdu;
};

// The numbers appear in the log.
enum class DecodeResult : unsigned { decoded = 0, tooShort = 2, wrongType = 3, lengthError = 4, unknownFunction = 5 };

DecodeResult Decode(Octets datagram, Message& message);
// 0 for an unknown function.
size_t GetHeaderLength(Bvll6Function function);
// Writes the header of a message whose NPDU the caller puts behind it, and answers the header's length. 0 when it does
// not fit, or when the function and `npduLength` do not go together.
size_t Encode(const BACnetIPv6BVLLHeader& header, size_t npduLength, MutableOctets output);
// Whether an encoded frame has this function and a whole header.
bool IsFrameOf(Bvll6Function function, Octets frame);

constexpr Ipv6Vmac VmacFromNumber(uint32_t number) {
  return {static_cast<uint8_t>(number >> 16), static_cast<uint8_t>(number >> 8), static_cast<uint8_t>(number)};
}
constexpr Ipv6Vmac VmacFromDeviceInstance(uint32_t instance) { return VmacFromNumber(instance & 0x3FFFFF); }
constexpr uint32_t VmacToNumber(const Ipv6Vmac& vmac) { return uint32_t{vmac[0]} << 16 | vmac[1] << 8 | vmac[2]; }

}  // namespace BACnetIPv6BVLL
}  // namespace QVRBACnetStack
