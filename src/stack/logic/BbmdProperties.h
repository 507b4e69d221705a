// The properties of a BACnet/IP Network Port whose values live in its data link's BBMD (clause 12.56).

#pragma once

#include "stack/encoding/BACnetObjectIdentifier.h"
#include "stack/objects/PropertyAccess.h"

namespace QVRBACnetStack {

class BACnetDataLink;
class BACnetDataLinkIPv4;
class BACnetDBDevice;
class BACnetHostNPort;
struct BACnetStackCallbacks;

// The link that a Network Port has claimed; failing that the receiving link, if it is a BACnet/IP link that no other
// port has claimed. Null for none.
BACnetDataLinkIPv4* GetIPv4DataLinkForNetworkPort(const BACnetDBDevice& device, BACnetDataLink* receivingLink,
                                                  BACnetObjectIdentifier object);

// BBMD_Accept_FD_Registrations and the two live tables. Declines any other property, and the tables of a link that is
// no BBMD.
PropertyResult ReadBbmdProperty(const BACnetDataLinkIPv4& link, const PropertyRead& read);
// The host is "none" unless the link is registered as a foreign device.
BACnetHostNPort GetFdBbmdAddress(const BACnetDataLinkIPv4* link);

// Checks a written BBMD_Broadcast_Distribution_Table and makes it the port's pending value; the link gets it at
// activation. Declines any other property, and a link that is no BBMD.
PropertyResult SetGeneratedBBMDPropertyValueToDataLink(const BACnetDataLinkIPv4& link, BACnetDBDevice& device,
                                                       const BACnetStackCallbacks& callbacks,
                                                       BACnetObjectIdentifier object, const PropertyWrite& write);
// Notes beside a port's pending BBMD property through which link it was written, in case the port has claimed none.
void RecordBbmdActivationDataLink(BACnetDBDevice& device, BACnetObjectIdentifier object, PropertyId property,
                                  const BACnetDataLinkIPv4* link);

}  // namespace QVRBACnetStack
