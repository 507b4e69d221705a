#pragma once

#include <optional>
#include <vector>

#include "stack/datalink/ipv4/BACnetBVLLBDTEntry.h"
#include "stack/datalink/ipv4/BACnetBVLLFDTEntry.h"
#include "stack/log/BACnetStackLog.h"

namespace QVRBACnetStack {

class BACnetIPPacket;
class BACnetNetworkParameters;
struct BACnetStackCallbacks;

// The Broadcast Management Device of one BACnet/IP link (Annex J.4, J.5): its two tables, and the rules by which a
// broadcast is carried to the other subnets and to the foreign devices. It sends straight to the host.
class BACnetBBMD {
 public:
  static constexpr size_t kMaxBroadcastDistributionTableEntries = 512;
  static constexpr size_t kMaxForeignDeviceTableEntries = 128;
  // At one IPv4 address, whatever their ports.
  static constexpr size_t kMaxForeignDevicesPerAddress = 128;

  void InitializeServices(const BACnetStackCallbacks& callbacks) { callbacks_ = &callbacks; }
  // All but the tables.
  void Reset();
  void SetNetworkPortInstance(uint32_t instance) { networkPortInstance_ = instance; }
  bool IsEnabled() const { return enabled_; }
  void SetEnabled(bool enabled) { enabled_ = enabled; }
  // A mask with gaps, a /31 and a /32 count as no subnet.
  void SetLocalSubnet(std::optional<Ipv4Subnet> subnet);

  // The Broadcast Distribution Table

  std::span<const BACnetBVLLBDTEntry> GetBroadcastDistributionTable() const { return bdt_; }
  // Takes the place of an entry for the same BBMD with the same mask, if there is one.
  bool AddBroadcastDistributionTableEntry(const BACnetBVLLBDTEntry& entry);
  void ClearBroadcastDistributionTable() { bdt_.clear(); }
  // The host entry is this BBMD's own.
  bool SetHostBDTEntryIndex(size_t index);
  size_t GetHostBDTEntryIndex() const { return hostIndex_; }
  // Both answer null when the table has none; only the second logs that.
  const BACnetBVLLBDTEntry* FindHostBDTEntry() const { return hostIndex_ < bdt_.size() ? &bdt_[hostIndex_] : nullptr; }
  const BACnetBVLLBDTEntry* GetHostBDTEntryPtr() const;
  // That of the host entry, while enabled.
  bool IsOwnAddress(Octets address) const;

  // The Foreign Device Table

  std::span<const BACnetBVLLFDTEntry> GetForeignDeviceTable() const { return fdt_; }
  // Registers a device, or renews its registration.
  bool AddForeignDevice(Octets address, uint16_t timeToLive);
  // Its place in the table.
  std::optional<size_t> FindForeignDevice(Octets address) const;
  bool DeleteForeignDevice(Octets address);
  size_t CountForeignDevicesAtAddress(Octets address) const;
  void ClearForeignDeviceTable() { fdt_.clear(); }
  void AgeForeignDeviceTable();

  // Distribution. True also when there is nothing to do; a copy that fails does not hold back the others.

  // `packet` is the Forwarded-NPDU for the broadcast that came with `received`.
  bool ProcessOutgoingMessageBBMD(const BACnetNetworkParameters& received, BACnetIPPacket& packet) const;
  // One that this node has just sent on its own subnet.
  bool DistributeLocallyOriginatedBroadcast(Octets npdu) const;
  // The NAK replaces what `packet` holds.
  bool SendDistributeBroadcastToNetworkNak(const BACnetNetworkParameters& received, BACnetIPPacket& packet) const;

 private:
  bool CanSend() const;
  // An empty destination is the local broadcast.
  size_t Send(Octets frame, Octets destination) const;
  bool SendCopy(Octets frame, Octets destination, const LogSite& site = {}) const;
  bool SendToForeignDevices(Octets frame, Octets except = {}) const;
  // A resolved entry other than our own.
  bool IsPeer(const BACnetBVLLBDTEntry& entry) const { return entry.IsResolved() && &entry != FindHostBDTEntry(); }
  bool IsInOwnSubnet(Octets sender, const BACnetBVLLBDTEntry& host) const;
  bool IsForwardToDistribute(Octets sender) const;

  bool DistributeLocalBroadcast(Octets frame, Octets sender) const;
  bool DistributeForForeignDevice(Octets frame, const BACnetNetworkParameters& received, BACnetIPPacket& packet) const;
  bool DistributeForwardedBroadcast(Octets frame, Octets sender) const;

  const BACnetStackCallbacks* callbacks_ = nullptr;
  std::vector<BACnetBVLLBDTEntry> bdt_;
  std::vector<BACnetBVLLFDTEntry> fdt_;
  size_t hostIndex_ = 0;
  bool enabled_ = false;
  uint32_t networkPortInstance_ = BACNET_NETWORK_PORT_DEFAULT;
  std::optional<Ipv4Subnet> localSubnet_;
};

}  // namespace QVRBACnetStack
