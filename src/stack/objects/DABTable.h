#pragma once

#include <optional>
#include <vector>

#include "stack/encoding/Datatype.h"
#include "stack/encoding/FunctionRef.h"
#include "stack/network/Addressing.h"

namespace QVRBACnetStack {

class BACnetAddressBinding;

// The way to a remote device.
struct DeviceRoute {
  uint16_t network = kLocalNetwork;
  DestinationAddress mac;  // on that network; empty on the local one
  DataLinkType dataLinkType = DataLinkType::ipv4;
  uint32_t networkPortInstance = BACNET_NETWORK_PORT_DEFAULT;
  ConnectionString connectionString;
};

// A write to a remote device that waits for the device's I-Am.
struct PendingWrite {
  PropertyAddress target;
  uint8_t priority = 0;
  Datatype datatype = Datatype::null;  // NULL, a numeric primitive, or a lighting command
  double value = 0;
  uint32_t writeId = 0;  // the Channel write that it belongs to, 0 for none
  HostLightingCommand lightingCommand = {};

  // Everything but the value is equal.
  bool HasSameKey(const PendingWrite& other) const;
};

struct PlannedWhoIs {
  uint32_t lowLimit = 0;
  uint32_t highLimit = 0;
  bool broadcast = false;
  DeviceRoute route;

  // A broadcast on BACnet/IP needs no connection string; everything else does.
  bool CanBeSent() const {
    return !route.connectionString.empty() || (broadcast && route.dataLinkType == DataLinkType::ipv4);
  }
};

// A device's address bindings: for each remote device that its objects refer to, the address from which that device's
// I-Am came. An entry stays while somebody holds a reference to it, whether or not the device answers.
class DABTable {
 public:
  static constexpr size_t kMaxEntries = 4096;
  static constexpr size_t kMaxPendingWrites = 256;

  struct ProbeSettings {
    uint32_t interval = 3600;   // seconds between two Who-Is for one device; 0 switches probing off
    uint32_t rangeGap = 10;     // unbound instances this close together share one Who-Is
    uint32_t failureLimit = 3;  // unanswered probes that make a bound device unresponsive
  };
  enum class State : uint8_t { unbound, bound, unresponsive };
  // True for the instances that are not to be probed. A reference for the call, which takes no memory.
  using Filter = FunctionRef<bool(uint32_t deviceInstance)>;
  static constexpr auto kNoneExcluded = [](uint32_t) { return false; };

  void Reset() { *this = {}; }
  void SetProbeSettings(const ProbeSettings& settings) { settings_ = settings; }
  const ProbeSettings& GetProbeSettings() const { return settings_; }

  bool Acquire(uint32_t deviceInstance);
  bool Release(uint32_t deviceInstance);
  // For every I-Am. `vmac` is that of a BACnet/IPv6 peer on the local network.
  void UpdateBinding(uint32_t deviceInstance, DataLinkType type, const PeerFields& peer, Octets vmac = {});
  // Null while the device is unbound. The route lasts until the table next changes.
  const DeviceRoute* Resolve(uint32_t deviceInstance) const;
  std::optional<State> GetState(uint32_t deviceInstance) const;

  // Device_Address_Binding. False for an entry that has no address to show.
  size_t EntryCount() const { return entries_.size(); }
  bool GetBinding(size_t index, BACnetAddressBinding& binding) const;

  bool RememberPendingWrite(const PendingWrite& write);
  void RemovePendingWrite(const PendingWrite& write);
  bool HasPendingWrites(uint32_t deviceInstance) const;
  std::vector<PendingWrite> TakePendingWrites(uint32_t deviceInstance);
  void CancelPendingWritesForWriteId(uint32_t writeId);

  // Probing. In each tick: if NoteTime answers that a pass is due, send what BuildWhoIsPlan lists, then MarkProbed.
  bool NoteTime(int64_t now);
  bool NeedsImmediateProbe() const;
  std::vector<PlannedWhoIs> BuildWhoIsPlan(int64_t now, Filter excluded = kNoneExcluded) const;
  void MarkProbed(int64_t now, Filter excluded = kNoneExcluded);
  // The next tick probes the device, whatever the interval.
  void ProbeNow(uint32_t deviceInstance);

 private:
  struct Entry {
    uint32_t deviceInstance = 0;
    State state = State::unbound;
    uint32_t references = 1;
    uint32_t failedProbes = 0;
    std::optional<int64_t> lastProbe = {};
    DeviceRoute route = {};
    SourceAddress vmac = {};
  };

  Entry* Find(uint32_t deviceInstance);
  const Entry* Find(uint32_t deviceInstance) const;
  bool IsDue(const Entry& entry, int64_t now) const;
  bool CanProbe(const Entry& entry) const;
  DeviceRoute GetRangeRoute() const;
  void PlanRanges(std::vector<uint32_t>& instances, std::vector<PlannedWhoIs>& plan) const;

  std::vector<Entry> entries_;
  std::vector<PendingWrite> pendingWrites_;
  ProbeSettings settings_;
  int64_t lastPass_ = 0;                       // 0 for never
  std::optional<DeviceRoute> broadcastRoute_;  // the way by which the latest I-Am came
};

}  // namespace QVRBACnetStack
