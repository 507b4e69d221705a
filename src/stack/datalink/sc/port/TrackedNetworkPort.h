#pragma once

#include <tuple>

#include "stack/datalink/sc/ConnectionRecords.h"
#include "stack/log/BACnetStackLog.h"

namespace QVRBACnetStack {

class BACnetDataLinkSC;
class BACnetDBDevice;
class BACnetStackNetworkPortSC;
struct BACnetSCWebsocket;

// Keeps a data link and the Network Port object that it serves in step: configuration and commands go from the port to
// the link, status from the link to the port. Each operation is true at once for a link that serves no port.
//
// All three run with every tick, and so for every relayed frame. Unless something has changed they only compare, and
// the status lists, which grow with the peers, are built when a client reads them, the hub function's once for each
// change of its peers.
class TrackedNetworkPort {
 public:
  // Both maximum lengths, both hub URIs and the five times.
  template <class Text>
  using Settings = std::tuple<uint16_t, uint16_t, Text, Text, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t>;

  explicit TrackedNetworkPort(BACnetDataLinkSC& link) : link_(&link) {}

  void Reset() { *this = TrackedNetworkPort(*link_); }
  bool HandleTrackedBACnetSCNetworkPortCommands();
  // Nothing is applied while the port has changes pending.
  bool ApplyTrackedBACnetSCNetworkPortConfiguration();
  // What memory runs out for is written at the next sync, which the link's loop makes on each tick.
  bool SyncTrackedBACnetSCNetworkPort();

 private:
  using Port = BACnetStackNetworkPortSC;

  enum class DerivedState : uint8_t { notConnected, connected, failed };

  // What the port says of one hub. It keeps telling of a failure while the next attempt is under way.
  struct HubStatus {
    SCConnectionRecord record;
    DerivedState lastDerived = DerivedState::notConnected;
  };

  static DerivedState DeriveState(const BACnetSCWebsocket& hub);
  BACnetDBDevice* FindTrackedDevice(const LogSite& site = {}) const;
  Port* FindPort(const BACnetDBDevice& device) const;

  bool Sync();
  // False when memory runs out for the list source.
  bool Attach(Port& port);
  void TakeOverDirectConnectEnables(const Port& port);
  bool WriteConfiguration(Port& port);
  bool WriteStatus(BACnetDBDevice& device, Port& port);
  // False when a property could not be made present.
  bool UpdatePropertyPresence(BACnetDBDevice& device) const;
  void UpdateHubConnectionStatus(HubStatus& status, const BACnetSCWebsocket& hub);
  bool IsVirtualRoutingTableStale(const BACnetDBDevice& device) const;
  bool WriteRoutingTable(BACnetDBDevice& device, Port& port);

  BACnetDataLinkSC* link_;
  HubStatus primary_;
  HubStatus failover_;

  // What the port was last told.
  std::optional<Settings<std::string>> writtenSettings_;
  std::optional<uint64_t> writtenRevision_;
  size_t writtenVirtualNetworkCount_ = 0;
};

}  // namespace QVRBACnetStack
