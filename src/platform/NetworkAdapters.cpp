/*
 * Asks the system for its network interfaces and copies their IPv4 entries into plain values, and
 * reads the host name.
 */
#include "platform/NetworkAdapters.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <unistd.h>

#include <bit>
#include <climits>
#include <memory>

namespace {

IPv4Address OctetsOf(const sockaddr* address) {
  // An entry may come without a netmask; it then gets 0.0.0.0.
  if (!address) return {};
  return std::bit_cast<IPv4Address>(reinterpret_cast<const sockaddr_in*>(address)->sin_addr);
}

}  // namespace

std::vector<NetworkAdapter> ListIPv4Adapters(Loopback loopback) {
  ifaddrs* first = nullptr;
  if (getifaddrs(&first) != 0) return {};
  const std::unique_ptr<ifaddrs, void (*)(ifaddrs*)> list(first, freeifaddrs);

  std::vector<NetworkAdapter> adapters;
  for (const ifaddrs* entry = first; entry; entry = entry->ifa_next) {
    // Interfaces without an address, and entries of other families such as IPv6, are passed over.
    if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET) continue;
    if ((entry->ifa_flags & IFF_LOOPBACK) && loopback == Loopback::leftOut) continue;
    adapters.push_back({.name = entry->ifa_name,
                        .description = {},
                        .address = OctetsOf(entry->ifa_addr),
                        .mask = OctetsOf(entry->ifa_netmask),
                        .up = (entry->ifa_flags & IFF_RUNNING) != 0});
  }
  return adapters;
}

std::string ComputerHostName() {
  char name[HOST_NAME_MAX + 1] = {};
  // The last byte stays zero, so even a name that fills the buffer is terminated.
  return gethostname(name, sizeof name - 1) == 0 ? name : "";
}
