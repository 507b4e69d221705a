#pragma once

#include <optional>

#include "stack/datalink/ipv6/BIpv6Address.h"

namespace QVRBACnetStack {

// A VMAC for a device that has no instance yet (Annex H.7.2): 0x400000 to 0x7FFFFF, and never `previous`. The node's
// own address is mixed in, so that identical nodes that start together draw apart.
Ipv6Vmac DrawRandomInstanceVmac(const std::optional<BIpv6Address>& ownAddress, const std::optional<Ipv6Vmac>& previous);

}  // namespace QVRBACnetStack
