#pragma once

#include "stack/datalink/ipv4/BACnetDataLinkIPv4.h"
#include "stack/datalink/ipv4/BACnetIPPacket.h"

namespace QVRBACnetStack {

struct BACnetDataLinkIPv4::Exchange {
  const BACnetBVLL& GetRequest() const { return incoming.GetBVLL(); }

  // Where the datagram came from: for a Forwarded-NPDU the BBMD, while `parameters` comes to name the originator.
  Octets sender;
  // What follows the BVLL's own octets, up to the BVLC length.
  Octets npdu;
  BACnetNetworkParameters parameters;
  BACnetIPPacket incoming;
  BACnetIPPacket outgoing;
};

}  // namespace QVRBACnetStack
