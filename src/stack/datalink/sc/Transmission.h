#pragma once

#include <array>
#include <string_view>

#include "stack/datalink/sc/BACnetSCPacket.h"

namespace QVRBACnetStack {

class BACnetDataLinkSC;
struct BACnetSCHubFunctionPeer;

// One packet of this node on its way out. Its connection string decides the route, and the route which VMACs the frame
// carries, whose limits it must keep, and who gets it. It is encoded once, however many do.
class Transmission {
 public:
  // Addresses and numbers the packet's message, which must exist.
  Transmission(BACnetDataLinkSC& link, const BACnetNetworkParameters& parameters, BACnetSCPacket& packet);

  bool Encode();
  Octets GetFrame() const { return {buffer_.data(), length_}; }
  bool FitsReceivers();
  bool Send();
  // Though Send has failed.
  bool HasReachedAPeer() const { return reachedAPeer_; }

 private:
  using Peer = BACnetSCHubFunctionPeer;

  enum class Route { hubFunction, hub, direct, other };

  Route FindRoute() const;
  std::optional<BACnetSCVmac> ChooseDestination(const BACnetNetworkParameters& parameters) const;
  void Address(const BACnetNetworkParameters& parameters);
  // The connection string is an accept URI, and not the connection of one peer.
  bool IsToHubFunctionItself() const { return route_ == Route::hubFunction && !connectionPeer_; }
  bool IsHubFunctionBroadcast() const { return route_ == Route::hubFunction && destination_ == kBroadcastVmac; }
  size_t GetNpduLength() const;
  bool SendOnConnection();

  BACnetDataLinkSC& link_;
  BACnetSCPacket& packet_;
  BACnetSCBVLL& message_;
  const std::string_view connectionString_;
  const Route route_;
  const Peer* const connectionPeer_;  // of the hub function, on that connection
  const Peer* destinationPeer_ = nullptr;
  std::optional<BACnetSCVmac> destination_;
  bool fitsConnection_ = true;
  bool reachedAPeer_ = false;

  std::array<uint8_t, BACnetSCPacket::kMaxEncodedLength> buffer_;
  size_t length_ = 0;
};

}  // namespace QVRBACnetStack
