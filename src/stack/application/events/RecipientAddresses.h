#pragma once

#include "stack/network/Addressing.h"

// What the address of a notification's recipient stands for. Subnets and own addresses are looked for in the BACnet/IP
// links of `links` and in `ingress`, the link that a request came by; either may be null.
namespace QVRBACnetStack {

class BACnetAddress;
class BACnetDataLink;
class BACnetDataLinkLayer;
class BACnetDBDevice;
class BACnetRecipient;

// Empty, or all ones as that kind of link spells it.
bool IsBroadcastMac(Octets mac, DataLinkType type);
bool IsIpv4SubnetBroadcastMac(Octets mac, const BACnetDataLinkLayer* links, const BACnetDataLink* ingress);

bool IsLocalIPv4SubnetBroadcast(const BACnetAddress& address, const BACnetDataLinkLayer* links,
                                const BACnetDataLink* ingress);
// Any address that more than one device answers to.
bool IsBroadcastRecipientAddress(const BACnetAddress& address, DataLinkType type, const BACnetDataLinkLayer* links,
                                 const BACnetDataLink* ingress);
// That of one of the device's ports, or the one by which other BBMDs know it.
bool IsOwnIPv4Address(const BACnetDBDevice& device, const BACnetRecipient& recipient, const BACnetDataLinkLayer* links,
                      const BACnetDataLink* ingress);

}  // namespace QVRBACnetStack
