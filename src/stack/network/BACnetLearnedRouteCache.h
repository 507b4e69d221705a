#pragma once

#include <array>
#include <optional>

#include "stack/network/Addressing.h"

namespace QVRBACnetStack {

// Where a request for a remote network leaves this node.
struct ClientRoute {
  DataLinkType dataLinkType = DataLinkType::ipv4;
  uint32_t networkPortInstance = BACNET_NETWORK_PORT_DEFAULT;
  InlineOctets<kIpv6MacLength> routerMac = {};  // empty when the next router is not known
};

// What a node that does not route has heard of the routers on its own networks. Entries do not age; when the cache is
// full, the one learned longest ago makes room.
class BACnetLearnedRouteCache {
 public:
  static constexpr size_t kCapacity = 32;

  std::optional<ClientRoute> Find(uint16_t network) const;
  void Learn(uint16_t network, DataLinkType type, uint32_t networkPortInstance, Octets routerMac);
  // Only the router that the entry names can take it back.
  bool Forget(uint16_t network, Octets routerMac);

 private:
  struct Entry {
    uint16_t network = kLocalNetwork;
    ClientRoute route;
  };

  std::optional<size_t> IndexOf(uint16_t network) const;
  void RemoveAt(size_t index);

  std::array<Entry, kCapacity> entries_;  // oldest first
  size_t count_ = 0;
};

}  // namespace QVRBACnetStack
