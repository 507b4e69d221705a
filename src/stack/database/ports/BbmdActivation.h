// The pending values of a BACnet/IP or BACnet/IPv6 port that go to its data link and not to the host. While the link is
// missing they stay pending, for the next activation.

#pragma once

#include "stack/database/ports/SelectedPorts.h"

namespace QVRBACnetStack {

void ActivatePendingBbmdAcceptFdRegistrations(const BACnetDBDevice& device, SelectedPorts ports);
void ActivatePendingBbmdBroadcastDistributionTable(const BACnetDBDevice& device, SelectedPorts ports);
// Also applies the active configuration again when the port has a new address.
void ActivatePendingIpv6BbmdConfiguration(BACnetDBDevice& device, const BACnetStackCallbacks& callbacks,
                                          SelectedPorts ports);

}  // namespace QVRBACnetStack
