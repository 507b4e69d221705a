#include "stack/datalink/ipv4/BACnetBBMD.h"

#include "stack/encoding/Allocation.h"
#include "stack/host/BACnetStackCallbacks.h"
#include "stack/log/BACnetStackLog.h"

namespace QVRBACnetStack {

void BACnetBBMD::Reset() {
  callbacks_ = nullptr;
  hostIndex_ = 0;
  enabled_ = false;
  networkPortInstance_ = BACNET_NETWORK_PORT_DEFAULT;
  localSubnet_.reset();
}

void BACnetBBMD::SetLocalSubnet(std::optional<Ipv4Subnet> subnet) {
  const bool usable = subnet && subnet->IsContiguous() && subnet->HasBroadcastAddress();
  localSubnet_ = usable ? subnet : std::nullopt;
}

// The Broadcast Distribution Table

bool BACnetBBMD::AddBroadcastDistributionTableEntry(const BACnetBVLLBDTEntry& entry) {
  const auto same = std::ranges::find_if(bdt_, [&](const auto& held) { return held.IsSameEntry(entry); });
  if (same != bdt_.end()) return TryAllocate([&] { *same = entry; });
  if (bdt_.size() >= kMaxBroadcastDistributionTableEntries) {
    return Log().Error(
        "broadcast distribution table is full (STACK_OPTION_MAX_BROADCAST_DISTRIBUTION_TABLE_ENTRIES=%zu); refusing "
        "new entry",
        kMaxBroadcastDistributionTableEntries);
  }
  return TryAllocate([&] { bdt_.push_back(entry); });
}

bool BACnetBBMD::SetHostBDTEntryIndex(size_t index) {
  if (index >= bdt_.size()) return false;
  hostIndex_ = index;
  return true;
}

const BACnetBVLLBDTEntry* BACnetBBMD::GetHostBDTEntryPtr() const {
  const ReportingScope scope;
  if (const BACnetBVLLBDTEntry* host = FindHostBDTEntry()) return host;
  return Log().Error("Host broadcast distribution table entry does not exist (index=%zu, size=%zu)", hostIndex_,
                     bdt_.size());
}

bool BACnetBBMD::IsOwnAddress(Octets address) const {
  const BACnetBVLLBDTEntry* host = FindHostBDTEntry();
  return enabled_ && host && host->IsResolved() && std::ranges::equal(address, host->GetHostIpAddress());
}

// The Foreign Device Table

bool BACnetBBMD::AddForeignDevice(Octets address, uint16_t timeToLive) {
  // Without a clock the entry would never expire.
  if (address.size() != kIpv4MacLength || !callbacks_ || !callbacks_->CallbackGetSystemTime) return false;
  const auto now = static_cast<int64_t>(callbacks_->Now());
  if (const std::optional<size_t> index = FindForeignDevice(address)) {
    fdt_[*index].SetTimeToLive(timeToLive);
    fdt_[*index].SetRegistrationTime(now);
    return true;
  }
  if (fdt_.size() >= kMaxForeignDeviceTableEntries) {
    return Log().Error(
        "foreign device table is full (STACK_OPTION_MAX_FOREIGN_DEVICE_TABLE_ENTRIES=%zu); refusing new entry",
        kMaxForeignDeviceTableEntries);
  }
  if (CountForeignDevicesAtAddress(address) >= kMaxForeignDevicesPerAddress) {
    return Log().Error(
        "this IP address already holds %zu foreign device entries "
        "(STACK_OPTION_MAX_FOREIGN_DEVICE_TABLE_ENTRIES_PER_IP); "
        "refusing new entry",
        kMaxForeignDevicesPerAddress);
  }
  return TryAllocate([&] { fdt_.emplace_back(address, timeToLive, now); });
}

std::optional<size_t> BACnetBBMD::FindForeignDevice(Octets address) const {
  for (size_t index = 0; index < fdt_.size(); ++index) {
    if (std::ranges::equal(address, fdt_[index].GetIpAddress())) return index;
  }
  return std::nullopt;
}

bool BACnetBBMD::DeleteForeignDevice(Octets address) {
  const std::optional<size_t> index = FindForeignDevice(address);
  if (index) fdt_.erase(fdt_.begin() + static_cast<ptrdiff_t>(*index));
  return index.has_value();
}

size_t BACnetBBMD::CountForeignDevicesAtAddress(Octets address) const {
  const auto isThere = [&](const BACnetBVLLFDTEntry& entry) { return HostOf(entry.GetIpAddress()) == HostOf(address); };
  return static_cast<size_t>(std::ranges::count_if(fdt_, isThere));
}

void BACnetBBMD::AgeForeignDeviceTable() {
  if (!callbacks_ || fdt_.empty()) return;
  const auto now = static_cast<int64_t>(callbacks_->Now());
  for (auto entry = fdt_.begin(); entry != fdt_.end();) {
    entry = entry->UpdateRemainingTime(now) == 0 ? fdt_.erase(entry) : entry + 1;
  }
}

}  // namespace QVRBACnetStack
