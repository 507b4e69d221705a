/*
 * Tells whether a recipient's address is a broadcast or one of the device's own BACnet/IP
 * addresses. The broadcast checks build on one another, from the bare octets to the network number
 * and the subnets of the links. The own-address check first rules out other networks, other link
 * types and broadcasts, and only then compares with the links.
 */
#include "stack/application/events/RecipientAddresses.h"

#include <algorithm>

#include "stack/api/BACnetInterface.h"
#include "stack/database/BACnetDBDevice.h"
#include "stack/datalink/BACnetDataLinkLayer.h"
#include "stack/datalink/ipv4/BACnetDataLinkIPv4.h"
#include "stack/types/addressing/BACnetRecipient.h"

namespace QVRBACnetStack {
namespace {

// Also true for no octets at all, which is how an empty MAC comes to count as a broadcast.
bool IsAllOnes(Octets octets) {
  return std::ranges::all_of(octets, [](uint8_t octet) { return octet == UINT8_MAX; });
}

template <class Predicate>
bool AnyIpv4Link(const BACnetDataLinkLayer* links, Predicate matches) {
  for (size_t index = 0; links && index < links->GetIpv4DataLinkCount(); ++index) {
    if (matches(*links->GetIpv4DataLink(index))) return true;
  }
  return false;
}

bool HasAddress(const BACnetDataLinkIPv4& link, Octets mac) {
  return std::ranges::equal(link.GetLocalIpv4Address(), mac) || link.GetBBMD().IsOwnAddress(mac);
}

}  // namespace

bool IsBroadcastMac(Octets mac, DataLinkType type) {
  if (mac.size() == kIpv4MacLength) return IsAllOnes(type == DataLinkType::sc ? mac : mac.first(kIpv4HostLength));
  return mac.size() <= kMstpMacLength && IsAllOnes(mac);
}

bool IsIpv4SubnetBroadcastMac(Octets mac, const BACnetDataLinkLayer* links, const BACnetDataLink* ingress) {
  if (mac.size() != kIpv4MacLength) return false;
  const auto matches = [&](const BACnetDataLinkIPv4& link) { return link.IsSubnetBroadcastAddress(mac); };
  // Null for a missing ingress as well as for one of another kind, so both are passed over.
  const auto* ipv4Ingress = dynamic_cast<const BACnetDataLinkIPv4*>(ingress);
  return (ipv4Ingress && matches(*ipv4Ingress)) || AnyIpv4Link(links, matches);
}

bool IsLocalIPv4SubnetBroadcast(const BACnetAddress& address, const BACnetDataLinkLayer* links,
                                const BACnetDataLink* ingress) {
  return address.GetNetworkNumber() == kLocalNetwork &&
         IsIpv4SubnetBroadcastMac(address.GetMacAddress(), links, ingress);
}

bool IsBroadcastRecipientAddress(const BACnetAddress& address, DataLinkType type, const BACnetDataLinkLayer* links,
                                 const BACnetDataLink* ingress) {
  return address.GetNetworkNumber() == kGlobalBroadcastNetwork || IsBroadcastMac(address.GetMacAddress(), type) ||
         (type == DataLinkType::ipv4 && IsLocalIPv4SubnetBroadcast(address, links, ingress));
}

bool IsOwnIPv4Address(const BACnetDBDevice& device, const BACnetRecipient& recipient, const BACnetDataLinkLayer* links,
                      const BACnetDataLink* ingress) {
  if (!recipient.IsAddress()) return false;
  const BACnetAddress& address = recipient.GetAddress();
  const Octets mac = address.GetMacAddress();
  if (address.GetNetworkNumber() != kLocalNetwork || mac.size() != kIpv4MacLength) return false;

  // Six octets may also be a BACnet/SC VMAC.
  BACnetNetworkParameters way;
  if (!way.SetClientNetworkParameters(address, &device) || way.GetDataLinkType() != DataLinkType::ipv4) return false;
  // A broadcast reaches this device too, but does not name it.
  if (IsBroadcastRecipientAddress(address, DataLinkType::ipv4, links, ingress)) return false;

  const auto* ipv4Ingress = dynamic_cast<const BACnetDataLinkIPv4*>(ingress);
  if (ipv4Ingress && HasAddress(*ipv4Ingress, mac)) return true;
  // The device's own interface takes precedence over the caller's links. A caller that has only an
  // ingress link, and passes null here, thus still gets all IPv4 ports searched.
  if (device.GetInterface()) links = &device.GetInterface()->GetDataLinkLayer();
  return AnyIpv4Link(links, [&](const BACnetDataLinkIPv4& link) {
    // Links can belong to other devices, so only one claimed by this instance counts. IsClaimed
    // has to come first, as the claim is dereferenced next.
    return link.IsClaimed() && link.GetClaim()->deviceInstance == device.GetDeviceInstance() && HasAddress(link, mac);
  });
}

}  // namespace QVRBACnetStack
