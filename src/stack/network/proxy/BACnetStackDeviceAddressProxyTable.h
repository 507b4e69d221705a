#pragma once

#include <optional>
#include <span>
#include <vector>

#include "stack/network/Addressing.h"
#include "stack/services/discovery/BACnetIAmRequest.h"

namespace QVRBACnetStack {

class BACnetDeviceAddressProxyTableEntry;
class BACnetWhoIsRequest;

using ProxiedMac = InlineOctets<kIpv6MacLength>;

// One device on a proxied network. Times are the host's seconds.
struct BACnetStackDeviceAddressProxyTableRecord {
  // Only a learned entry ages, and only for a learned one is Who-Is answered.
  enum class Kind : uint8_t { learned, subordinate, own };
  enum class Probes : uint8_t { none, first, second };

  uint32_t GetDeviceInstance() const { return iAm.GetIAmDeviceIdentifier(); }

  Kind kind = Kind::learned;
  uint16_t network = kLocalNetwork;
  ProxiedMac mac = {};
  BACnetIAmRequest iAm = {};
  int64_t lastIAmTime = 0;
  int64_t iAmCheckTime = 0;  // the same, but pulled back when the clock goes back
  int64_t lastTrafficTime = 0;

  // Sent because its I-Am is a day old; only an I-Am answers them.
  Probes refreshProbes = Probes::none;
  int64_t nextProbeTime = 0;
  bool refreshRequested = false;
  // Sent because it is silent; any message answers them.
  Probes expiryProbes = Probes::none;
};

// The devices for which a router answers Who-Is, so that the broadcast need not reach their networks. It says whom to
// probe and which network to sweep, but sends and logs nothing.
class BACnetStackDeviceAddressProxyTable {
 public:
  using Record = BACnetStackDeviceAddressProxyTableRecord;

  // Of one network, beside the router's own.
  static constexpr size_t kCapacity = 1024;
  static constexpr uint32_t kMaxTimeout = 300;

  enum class LearnResult : uint8_t { added, refreshed, moved, ignored, full, invalid };

  struct NetworkTimeout {
    uint16_t network;
    uint32_t seconds;
  };
  struct OwnAddress {
    uint16_t network;
    ProxiedMac mac;
  };
  struct Probe {
    uint16_t network;
    ProxiedMac mac;
    uint32_t deviceInstance;
  };

  void Reset() { *this = {}; }

  // The proxied networks

  // A timeout outside 1 to 300 neither adds its network nor changes it.
  void SetNetworks(std::span<const NetworkTimeout> networks);
  void RemoveNetwork(uint16_t network);
  bool IsProxyEnabledForNetwork(uint16_t network) const { return FindSettings(network) != nullptr; }
  std::vector<uint16_t> GetNetworks() const;
  void SnapshotNetworks();
  bool HaveNetworksChanged() const;

  // Sweeps: a Who-Is for everybody, once a day

  std::vector<uint16_t> GetNetworksToSweep(int64_t now);
  void MarkNetworkSwept(uint16_t network, int64_t now);
  void ClearSweepMarks();
  // Forgets all its devices, and has it swept at once.
  void ClearNetwork(uint16_t network);

  // Learned entries

  LearnResult LearnFromIAm(uint16_t network, Octets mac, const BACnetIAmRequest& iAm, int64_t now);
  void NoteTrafficFrom(uint16_t network, Octets mac, int64_t now);
  // Deletes those that stayed silent, and answers those to ask now.
  std::vector<Probe> AgeEntries(int64_t now);
  // The pointers last until the table changes.
  std::vector<const Record*> GetEntriesForWhoIs(const BACnetWhoIsRequest& whoIs) const;

  // The router's own entries, and those of MS/TP subordinates

  void UpdateOwnEntries(std::span<const OwnAddress> addresses, const BACnetIAmRequest& iAm, int64_t now);
  void SetSubordinateEntry(uint16_t network, uint8_t mac, const BACnetIAmRequest& iAm, int64_t now);
  // The device answers Who-Is itself now: on a proxied network it stays as a learned entry.
  void ReleaseSubordinateEntry(uint32_t deviceInstance, uint8_t mac, int64_t now);
  void RemoveSubordinateEntry(uint32_t deviceInstance, uint8_t mac);

  // Reading. Null for none.

  Record* FindEntryByAddress(uint16_t network, Octets mac);
  Record* FindEntryByDevice(uint16_t network, uint32_t deviceInstance);
  Record* FindSubordinateEntry(uint32_t deviceInstance, uint8_t mac);
  size_t GetEntryCount() const { return entries_.size(); }
  bool GetEntryAt(size_t index, int32_t utcOffset, BACnetDeviceAddressProxyTableEntry& entry) const;
  bool IsEntryTimeFromLocalClock(size_t index) const;

  // One budget covers every I-Am that the device sends for another.
  bool TryConsumeIAmBudget(int64_t now, uint32_t limitPerSecond);

 private:
  struct NetworkSettings {
    uint16_t network;
    uint32_t timeout;
    std::optional<int64_t> sweptAt = {};
  };

  const NetworkSettings* FindSettings(uint16_t network) const;
  NetworkSettings* FindSettings(uint16_t network);
  template <class Predicate>
  Record* Find(Predicate matches);
  bool Append(Record::Kind kind, uint16_t network, Octets mac, const BACnetIAmRequest& iAm, int64_t now);
  void Erase(const Record* entry);
  void UpdateOwnEntry(const OwnAddress& address, const BACnetIAmRequest& iAm, int64_t now);

  std::vector<NetworkSettings> settings_;
  std::vector<uint16_t> snapshot_;
  std::vector<Record> entries_;  // oldest first
  int64_t budgetSecond_ = 0;
  uint32_t budgetCount_ = 0;
};

}  // namespace QVRBACnetStack
