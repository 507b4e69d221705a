#pragma once

#include <compare>

#include "stack/network/Addressing.h"

// How the transaction tables name the other side of a transaction.
namespace QVRBACnetStack {

class BACnetNetworkParameters;

// A peer: the data-link address by which it is reached and, behind a router, its network and MAC.
class BACnetStackNetworkKey {
 public:
  BACnetStackNetworkKey() = default;
  // Without a connection string the key stays empty. An address that is too long is left out.
  BACnetStackNetworkKey(Octets connectionString, DataLinkType type, uint16_t network, Octets address);

  // The same, but a peer on a remote network whose router is not known gets a placeholder for its connection string.
  static BACnetStackNetworkKey Routed(Octets connectionString, DataLinkType type, uint16_t network, Octets address);
  static bool IsRoutedPeerWithoutConnection(Octets connectionString, uint16_t network, Octets address);
  // Who sent a received message.
  static BACnetStackNetworkKey SenderOf(const BACnetNetworkParameters& parameters);
  // To whom a request of our own goes. A BACnet/SC peer on the local network is known by its VMAC.
  static BACnetStackNetworkKey RecipientOf(const BACnetNetworkParameters& parameters, DataLinkType type);

  bool Set(Octets connectionString, DataLinkType type, uint16_t network, Octets address);
  void Reset() { *this = {}; }
  // The same peer by another connection.
  BACnetStackNetworkKey Via(Octets connectionString) const;

  bool IsEmpty() const { return connectionString_.empty(); }
  Octets GetConnectionString() const { return connectionString_.Get(); }
  // Where to send: empty for the placeholder, whose messages are broadcast.
  Octets GetReportedConnectionString() const;
  DataLinkType GetDataLinkType() const { return dataLinkType_; }
  uint16_t GetNetworkNumber() const { return network_; }
  Octets GetAddress() const { return address_.Get(); }

  // Equal but for the data-link type.
  bool HasSameAddress(const BACnetStackNetworkKey& other) const;
  auto operator<=>(const BACnetStackNetworkKey&) const = default;

 private:
  DataLinkType dataLinkType_{};
  uint16_t network_ = kLocalNetwork;
  ConnectionString connectionString_;
  DestinationAddress address_;
};

// A transaction in which we are the client.
struct SentConfirmedRequestKey {
  uint8_t invokeId = 0;
  BACnetStackNetworkKey peer;

  auto operator<=>(const SentConfirmedRequestKey&) const = default;
};

// A peer as one local device sees it.
struct BACnetStackDeviceNetworkKey {
  uint32_t deviceInstance = 0;
  BACnetStackNetworkKey peer;

  auto operator<=>(const BACnetStackDeviceNetworkKey&) const = default;
};

}  // namespace QVRBACnetStack
