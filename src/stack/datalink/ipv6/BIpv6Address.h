// How BACnet/IPv6 names a node (Annex U.1): by a VMAC towards the network layer, by a B/IPv6 address on the wire.

#pragma once

#include <algorithm>
#include <array>

#include "stack/network/Addressing.h"

namespace QVRBACnetStack {

// | IPv6 address (16) | UDP port (2) |, in network byte order.
using BIpv6Address = std::array<uint8_t, kIpv6MacLength>;
using Ipv6Vmac = std::array<uint8_t, kIpv6VmacLength>;

// Stands in a frame until its destination has been resolved. No node has it.
inline constexpr Ipv6Vmac kUnresolvedVmac{0xFF, 0xFF, 0xFF};

// The leading octets of `octets`, which must be long enough.
template <class Array>
constexpr Array Leading(Octets octets) {
  Array result{};
  std::copy_n(octets.begin(), result.size(), result.begin());
  return result;
}

// These take a B/IPv6 address or a bare IPv6 address.

constexpr Octets Ipv6HostOf(Octets address) { return address.first(kIpv6HostLength); }
constexpr bool IsIpv6Multicast(Octets address) { return address.front() == 0xFF; }
constexpr bool IsIpv6Unspecified(Octets address) {
  return std::ranges::all_of(Ipv6HostOf(address), [](uint8_t octet) { return octet == 0; });
}
constexpr bool IsIpv6Unicast(Octets address) { return !IsIpv6Multicast(address) && !IsIpv6Unspecified(address); }

}  // namespace QVRBACnetStack
