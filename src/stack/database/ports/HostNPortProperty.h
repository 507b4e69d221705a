// FD_BBMD_Address and BACnet_IP_Global_Address cross to and from the host in pieces: the kind of host as an enumerated
// value without an index, the host as element 1, and the UDP port as element 2.

#pragma once

#include "stack/objects/ObjectContext.h"
#include "stack/objects/PropertyAccess.h"
#include "stack/types/addressing/BACnetHostNPort.h"

namespace QVRBACnetStack {

// Declined when the host does not serve the property.
PropertyResult BuildNetworkPortFdBbmdAddress(const ObjectContext& context, const PropertyRead& read);

// Whether the host could be given a value with that kind of host. Logs the callback that is missing.
bool HasFdBbmdAddressCallbacks(const BACnetStackCallbacks& callbacks, BACnetHostAddress::Type hostType);

// After a refusal the host may hold the new host with the old port.
bool SetNetworkPortFdBbmdAddress(const ObjectContext& context, PropertyId property, const BACnetHostNPort& value);

}  // namespace QVRBACnetStack
