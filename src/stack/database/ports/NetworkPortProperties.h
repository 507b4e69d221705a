// Reads and writes of a Network Port's properties.

#pragma once

#include "stack/objects/ObjectContext.h"
#include "stack/objects/PropertyAccess.h"

namespace QVRBACnetStack {

class BACnetStackNetworkPortBase;
class BACnetStackNetworkPortIpv6;

// Both also serve a Network Port object without a state, mostly with unknown-object.

// A pending value if there is one; else the host's, the state's, or one derived from them.
PropertyResult ReadNetworkPortProperty(const ObjectContext& context, const PropertyRead& read);
// Checks the value and holds it as pending. Nothing reaches the host before activation.
PropertyResult WriteNetworkPortProperty(const ObjectContext& context, const PropertyWrite& write);

// The branches of these two that have files of their own.

// The properties that a BACnet/IPv6 port keeps in its BBMD configuration, and its foreign device table.
bool IsIpv6BbmdNetworkPortProperty(PropertyId property);
PropertyResult GetIpv6BbmdNetworkPortProperty(const ObjectContext& context, const BACnetStackNetworkPortIpv6& port,
                                              const PropertyRead& read);
PropertyResult SetIpv6BbmdNetworkPortProperty(const ObjectContext& context, BACnetStackNetworkPortIpv6& port,
                                              const PropertyWrite& write);

// The configuration of a BACnet/SC port, and the device address proxy settings of any port.
bool IsNetworkPortProprietaryProperty(PropertyId property);
PropertyResult SetNetworkPortProprietaryProperty(BACnetDBDevice& device, BACnetStackNetworkPortBase& port,
                                                 const PropertyWrite& write);

// A write of Command, which is carried out at once.
PropertyResult RunNetworkPortCommand(const ObjectContext& context, BACnetStackNetworkPortBase& port,
                                     const PropertyWrite& write);

// The two failures that the branches share.

Failed FailWithoutPort(const ObjectContext& context, const FailureContext& failure);
// Only ReinitializeDevice lets a peer activate what it wrote. `name` is the property's, where its line names it.
bool RequireReinitializeDevice(const ObjectContext& context, const PropertyWrite& write, const char* name = nullptr,
                               const LogSite& site = {});

}  // namespace QVRBACnetStack
