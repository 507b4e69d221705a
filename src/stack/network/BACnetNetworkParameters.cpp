/*
 * Stores and checks the addressing of one message: the data-link peer, the relay, the virtual
 * MACs, and the network-layer source and destination. Setters that can refuse a value report it
 * through their result. The connection string and the IPv6 VMAC are tied together, as both
 * describe the same peer. A message of our own is addressed in steps that end in
 * CompleteDestination, which marks the record as having a destination.
 */
#include "stack/network/BACnetNetworkParameters.h"

#include "stack/encoding/text/HexText.h"
#include "stack/log/BACnetStackLog.h"

namespace QVRBACnetStack {

bool BACnetNetworkParameters::SetConnectionString(Octets connectionString) {
  if (connectionString.empty() || !connectionString_.Assign(connectionString)) return false;
  // The old VMAC belonged to the previous peer. Code that has both values must therefore set the
  // connection string first and the VMAC after it.
  ipv6Vmac_.Clear();
  return true;
}

void BACnetNetworkParameters::ClearConnectionString() {
  connectionString_.Clear();
  ipv6Vmac_.Clear();
}

bool BACnetNetworkParameters::SetRelayAddress(Octets address) {
  // Clearing on refusal keeps an earlier relay from being charged by GetRateLimitedAddress, which
  // then falls back to the connection string.
  if (!relayAddress_.Assign(address)) relayAddress_.Clear();
  return !relayAddress_.empty();
}

Octets BACnetNetworkParameters::GetInternalPeerAddress() {
  // Static storage keeps the returned view valid after the call.
  static constexpr std::array<uint8_t, kIpv4MacLength> kAllZero{};
  return kAllZero;
}

bool BACnetNetworkParameters::IsInternalPeerAddress(Octets address) {
  // The length counts as well: four zero octets do not match.
  return std::ranges::equal(address, GetInternalPeerAddress());
}

bool BACnetNetworkParameters::SetOriginatingVirtualAddress(Octets vmac) {
  if (vmac.size() != kScVmacLength) return Log().Error("Invalid originatingAddress, must be an octetstring of 6 bytes");
  return scVmac_.Assign(vmac);
}

bool BACnetNetworkParameters::SetOriginatingVirtualAddressFromString(std::string_view hexDigits) {
  // Twelve digits make six octets: "001122334455" becomes 00 11 22 33 44 55. Conversion goes into
  // a local array, so a bad string leaves the stored VMAC unchanged.
  std::array<uint8_t, kScVmacLength> vmac{};
  if (hexDigits.size() != 2 * vmac.size()) {
    return Log().Error(
        "Invalid originatingVirtualAddress string.  Must be a string consisting of 6 hex values: example: "
        "001122334455");
  }
  if (HexToOctets(hexDigits, vmac) == 0) {
    return Log().Error("Invalid originatingVirtualAddress string.  Contains a non-hex character");
  }
  return scVmac_.Assign(vmac);
}

void BACnetNetworkParameters::SetIpv6Vmac(Octets vmac) {
  ipv6Vmac_.Assign(vmac.size() == kIpv6VmacLength ? vmac : Octets{});
}

bool BACnetNetworkParameters::SetDestinationAddress(Octets address) {
  const ReportingScope scope;
  if (destinationAddress_.Assign(address)) return true;
  return Log().Error("DADR length=[%zu] exceeds BACNET_NPDU_MAX_DLEN=[%u]", address.size(), BACNET_NPDU_MAX_DLEN);
}

bool BACnetNetworkParameters::SetSourceAddress(Octets address) {
  if (sourceAddress_.Assign(address)) return true;
  return Log().Error("SADR length=[%zu] exceeds BACNET_NPDU_MAX_SLEN=[%u]", address.size(), BACNET_NPDU_MAX_SLEN);
}

uint16_t BACnetNetworkParameters::GetRemoteSourceNetwork() const {
  // The global broadcast number cannot identify a sender, so SNET 65535 is reported as the local
  // network. GetRemoteSourceAddress applies the same test, which keeps the pair consistent.
  return sourceNetwork_ == kGlobalBroadcastNetwork ? kLocalNetwork : sourceNetwork_;
}

Octets BACnetNetworkParameters::GetRemoteSourceAddress() const {
  return sourceNetwork_ == kGlobalBroadcastNetwork ? Octets{} : GetSourceAddress();
}

bool BACnetNetworkParameters::SetNpduPriority(NetworkPriority priority) {
  // A refused priority leaves the previous one in place.
  if (priority > NetworkPriority::lifeSafety) return Log().Error("invalid npdu priority");
  priority_ = priority;
  return true;
}

PeerFields BACnetNetworkParameters::GetPeerFields() const {
  return {GetConnectionString(), networkPortInstance_, GetRemoteSourceNetwork(), GetRemoteSourceAddress()};
}

bool BACnetNetworkParameters::SetClientNetworkParameters(Octets connectionString, DataLinkType type, bool broadcast,
                                                         uint16_t network, Octets address) {
  const ReportingScope scope;
  // The record may have been used before, so a port chosen for an earlier message must not carry
  // over.
  outgoingNetworkPortInstance_ = BACNET_NETWORK_PORT_DEFAULT;
  // An empty string is refused even for an IPv6 broadcast, which drops the string again further
  // down.
  if (!SetConnectionString(connectionString)) return Log().Error("failed to set the connection string");
  destinationNetwork_ = network;
  dataLinkType_ = type;
  if (!SetDestinationAddress(address)) return Log().Error("failed to set the destination address");
  // A broadcast on BACnet/IPv6 has no peer address.
  if (broadcast && type == DataLinkType::ipv6) ClearConnectionString();
  broadcast_ = broadcast;
  return CompleteDestination(type, network, broadcast);
}

bool BACnetNetworkParameters::CompleteDestination(DataLinkType type, uint16_t network, bool broadcast) {
  dataLinkType_ = type;
  destinationNetwork_ = network;
  if (type == DataLinkType::ipv4) {
    // Only BACnet/IP picks its BVLL function here; for other data links the field keeps its value.
    bvllFunction_ = broadcast ? BvllFunction::originalBroadcastNpdu : BvllFunction::originalUnicastNpdu;
  }
  // Reached only after the address checks have passed, so a refused address does not itself mark
  // the record as having a destination.
  hasDestination_ = true;
  return true;
}

}  // namespace QVRBACnetStack
