/*
 * Reduces a peer's address to the text under which it is counted, falling back to the address
 * itself when a conversion fails.
 */
#include "common/SourceNetwork.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

constexpr size_t kPrefixOctets = 8;  // of 16

}  // namespace

std::string SourceNetwork(const std::string& address) {
  std::array<uint8_t, 16> octets{};
  if (address.find(':') == std::string::npos || inet_pton(AF_INET6, address.c_str(), octets.data()) != 1) {
    return address;
  }
  // Must come before the cut below, which would turn every mapped IPv4 address into "::/64".
  if (IN6_IS_ADDR_V4MAPPED(reinterpret_cast<const in6_addr*>(octets.data()))) {
    char text[INET_ADDRSTRLEN];
    return inet_ntop(AF_INET, octets.data() + 12, text, sizeof text) ? text : address;
  }
  // "2001:db8:1:2:3:4:5:6" becomes "2001:db8:1:2::/64".
  std::fill(octets.begin() + kPrefixOctets, octets.end(), 0);
  char text[INET6_ADDRSTRLEN];
  return inet_ntop(AF_INET6, octets.data(), text, sizeof text) ? std::string(text) + "/64" : address;
}
