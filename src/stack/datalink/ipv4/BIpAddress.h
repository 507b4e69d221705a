// The addresses of BACnet/IP (Annex J.1.2), kept in wire order.

#pragma once

#include <array>
#include <bit>
#include <string>

#include "stack/network/Addressing.h"

namespace QVRBACnetStack {

// An IPv4 address, or a mask for one.
using Ipv4Address = std::array<uint8_t, kIpv4HostLength>;
// | IPv4 address (4) | UDP port (2) |
using BIpAddress = std::array<uint8_t, kIpv4MacLength>;

inline constexpr uint32_t kIpv4AllOnes = 0xFFFFFFFF;

// The leading octets; those that are missing stay zero.
template <class Address>
constexpr Address AddressFrom(Octets octets) {
  Address address{};
  std::copy_n(octets.begin(), std::min(octets.size(), address.size()), address.begin());
  return address;
}

// The IPv4 address or mask with which `address` begins, as a number.
constexpr uint32_t HostOf(Octets address) { return ReadBigEndian(AddressFrom<Ipv4Address>(address)); }
constexpr uint16_t PortOf(const BIpAddress& address) {
  return ReadBigEndian<uint16_t>(Octets(address).subspan(kIpv4HostLength));
}

constexpr BIpAddress MakeBIpAddress(uint32_t host, uint16_t port) {
  BIpAddress address{};
  WriteBigEndian(address, uint64_t{host} << 16 | port);
  return address;
}

// An IP subnet, given by any one of its hosts.
struct Ipv4Subnet {
  uint32_t host = 0;
  uint32_t mask = 0;

  constexpr uint32_t GetBroadcastAddress() const { return host | ~mask; }
  constexpr bool Contains(uint32_t other) const { return (other & mask) == (host & mask); }
  // A /31 or a /32 has none.
  constexpr bool HasBroadcastAddress() const { return std::popcount(~mask) >= 2; }
  // The mask is ones, then zeros.
  constexpr bool IsContiguous() const { return std::countl_one(mask) == std::popcount(mask); }
};

// "192.168.1.10:47808"
std::string BIpAddressText(const BIpAddress& address);
// "C0A8010A"
std::string HexDigits(Octets octets);

}  // namespace QVRBACnetStack
