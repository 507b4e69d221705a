#include "stack/network/BACnetLearnedRouteCache.h"

#include <algorithm>

namespace QVRBACnetStack {

std::optional<ClientRoute> BACnetLearnedRouteCache::Find(uint16_t network) const {
  const auto index = IndexOf(network);
  if (!index) return std::nullopt;
  return entries_[*index].route;
}

void BACnetLearnedRouteCache::Learn(uint16_t network, DataLinkType type, uint32_t networkPortInstance,
                                    Octets routerMac) {
  ClientRoute route{type, networkPortInstance};
  if (!IsNetworkNumber(network) || routerMac.empty() || !route.routerMac.Assign(routerMac)) return;
  if (const auto index = IndexOf(network)) RemoveAt(*index);
  if (count_ == kCapacity) RemoveAt(0);
  entries_[count_++] = {network, route};
}

bool BACnetLearnedRouteCache::Forget(uint16_t network, Octets routerMac) {
  const auto index = IndexOf(network);
  if (!index || entries_[*index].route.routerMac != routerMac) return false;
  RemoveAt(*index);
  return true;
}

std::optional<size_t> BACnetLearnedRouteCache::IndexOf(uint16_t network) const {
  for (size_t index = 0; index < count_; ++index) {
    if (entries_[index].network == network) return index;
  }
  return std::nullopt;
}

void BACnetLearnedRouteCache::RemoveAt(size_t index) {
  std::shift_left(entries_.begin() + index, entries_.begin() + count_, 1);
  --count_;
}

}  // namespace QVRBACnetStack
