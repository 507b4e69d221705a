#pragma once

#include <list>
#include <map>
#include <string>
#include <unordered_map>

#include "stack/datalink/sc/ConnectionRecords.h"

namespace QVRBACnetStack {

// A node that the hub function has admitted.
struct BACnetSCHubFunctionPeer {
  SCConnectionRecord ToRecord() const;

  const std::string connectionString;
  const BACnetSCVmac vmac;
  const BACnetSCUuid uuid;
  const uint8_t helloCapabilities;
  SCMaximumLengths maximums;  // an Advertisement changes them
  BACnetDateTime connectTime;
};

// The hub function's peers in the order of their admission, and indexed, so that finding one takes the same time
// however many there are. A peer stays where it is in memory until it is removed.
class PeerTable {
 public:
  using Peer = BACnetSCHubFunctionPeer;

  // No peer may have its connection string, VMAC or UUID yet. False when memory runs out.
  bool Add(std::string_view connectionString, const SCNodeDescription& node, const BACnetDateTime& connectTime);
  void Remove(const Peer& peer);

  // Null for none.
  Peer* FindByConnection(std::string_view connectionString) const;
  Peer* FindByVmac(const BACnetSCVmac& vmac) const;
  Peer* FindByUuid(const BACnetSCUuid& uuid) const;

  size_t size() const { return peers_.size(); }
  bool empty() const { return peers_.empty(); }
  auto begin() const { return peers_.begin(); }
  auto end() const { return peers_.end(); }

 private:
  using Position = std::list<Peer>::iterator;

  void Erase(Position position);

  std::list<Peer> peers_;
  std::unordered_map<std::string_view, Position> byConnection_;  // the keys are the peers' own strings
  std::unordered_map<uint64_t, Position> byVmac_;
  std::map<BACnetSCUuid, Position> byUuid_;
};

}  // namespace QVRBACnetStack
