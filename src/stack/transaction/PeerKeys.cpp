/*
 * Builds the keys under which the transaction tables file a peer. SenderOf and RecipientOf read
 * the network parameters of a message and go through Routed, as Via does, so that a remote peer
 * without a known router gets the same placeholder each time. A request and its answer meet only
 * when both sides build equal keys.
 */
#include "stack/transaction/PeerKeys.h"

#include "stack/network/BACnetNetworkParameters.h"

namespace QVRBACnetStack {
namespace {

// Stands in for the missing connection string because Set refuses an empty one, which would leave
// the key empty. GetReportedConnectionString turns it back into an empty string for sending.
constexpr uint8_t kRoutedPeerPlaceholder[] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

bool IsUnicastVmac(Octets vmac) {
  // An empty VMAC has no octet to find, so it counts as not unicast, like one of all 0xFF.
  return std::ranges::any_of(vmac, [](uint8_t octet) { return octet != 0xFF; });
}

}  // namespace

BACnetStackNetworkKey::BACnetStackNetworkKey(Octets connectionString, DataLinkType type, uint16_t network,
                                             Octets address) {
  // An overlong address is dropped here, since Set would refuse the whole key because of it.
  Set(connectionString, type, network, address.size() > DestinationAddress::kCapacity ? Octets{} : address);
}

BACnetStackNetworkKey BACnetStackNetworkKey::Routed(Octets connectionString, DataLinkType type, uint16_t network,
                                                    Octets address) {
  if (IsRoutedPeerWithoutConnection(connectionString, network, address)) connectionString = kRoutedPeerPlaceholder;
  return {connectionString, type, network, address};
}

bool BACnetStackNetworkKey::IsRoutedPeerWithoutConnection(Octets connectionString, uint16_t network, Octets address) {
  return connectionString.empty() && IsNetworkNumber(network) && !address.empty();
}

BACnetStackNetworkKey BACnetStackNetworkKey::SenderOf(const BACnetNetworkParameters& parameters) {
  return Routed(parameters.GetConnectionString(), parameters.GetDataLinkType(), parameters.GetSourceNetwork(),
                parameters.GetSourceAddress());
}

BACnetStackNetworkKey BACnetStackNetworkKey::RecipientOf(const BACnetNetworkParameters& parameters, DataLinkType type) {
  const bool initiated = parameters.HasDestination();
  const uint16_t network = initiated ? parameters.GetDestinationNetwork() : parameters.GetSourceNetwork();
  Octets address = initiated ? parameters.GetDestinationAddress() : parameters.GetSourceAddress();
  // A broadcast or missing VMAC names no single peer, so the address then stays empty.
  if (type == DataLinkType::sc && network == kLocalNetwork && address.empty() &&
      IsUnicastVmac(parameters.GetScVmac())) {
    address = parameters.GetScVmac();
  }
  // A co-hosted device answers through BACnet/IP, whatever link the request was made for.
  if (BACnetNetworkParameters::IsInternalPeerAddress(parameters.GetConnectionString())) type = DataLinkType::ipv4;
  return Routed(parameters.GetConnectionString(), type, network, address);
}

bool BACnetStackNetworkKey::Set(Octets connectionString, DataLinkType type, uint16_t network, Octets address) {
  // These checks come before the first assignment, so input refused here leaves the key as it was.
  if (connectionString.empty() || type > DataLinkType::ipv6 || address.size() > DestinationAddress::kCapacity) {
    return false;
  }
  if (!connectionString_.Assign(connectionString)) return false;
  dataLinkType_ = type;
  network_ = network;
  return address_.Assign(address);
}

BACnetStackNetworkKey BACnetStackNetworkKey::Via(Octets connectionString) const {
  // Going through Routed lets an empty connection string yield the placeholder again for a remote
  // peer.
  return Routed(connectionString, dataLinkType_, network_, GetAddress());
}

Octets BACnetStackNetworkKey::GetReportedConnectionString() const {
  return connectionString_ == Octets(kRoutedPeerPlaceholder) ? Octets{} : GetConnectionString();
}

bool BACnetStackNetworkKey::HasSameAddress(const BACnetStackNetworkKey& other) const {
  return network_ == other.network_ && connectionString_ == other.connectionString_ && address_ == other.address_;
}

}  // namespace QVRBACnetStack
