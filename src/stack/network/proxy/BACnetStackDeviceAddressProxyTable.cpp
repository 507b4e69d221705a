#include "stack/network/proxy/BACnetStackDeviceAddressProxyTable.h"

#include <utility>

#include "stack/services/discovery/BACnetWhoIsRequest.h"
#include "stack/types/tables/BACnetDeviceAddressProxyTableEntry.h"

namespace QVRBACnetStack {
namespace {

using Table = BACnetStackDeviceAddressProxyTable;
using Record = Table::Record;
using Kind = Record::Kind;
using Probes = Record::Probes;

constexpr int64_t kSecondsPerDay = 86'400;
constexpr int64_t kProbeInterval = 10;

enum class Verdict : uint8_t { keep, probe, remove };  // the graver prevails

bool IsUsableMac(Octets mac) { return !mac.empty() && mac.size() <= ProxiedMac::kCapacity; }

void Refresh(Record& entry, const BACnetIAmRequest& iAm, int64_t now) {
  entry.iAm = iAm;
  entry.lastIAmTime = entry.iAmCheckTime = entry.lastTrafficTime = now;
  entry.refreshProbes = entry.expiryProbes = Probes::none;
  entry.refreshRequested = false;
}

// A clock that was set neither keeps an entry for ever nor takes from a device the time to answer.
void GuardClock(Record& entry, int64_t now) {
  entry.lastTrafficTime = std::min(entry.lastTrafficTime, now);
  entry.iAmCheckTime = std::min(entry.iAmCheckTime, now);
  const bool wentBack = entry.refreshProbes != Probes::none && entry.nextProbeTime > now + kProbeInterval;
  const bool leapt = entry.refreshProbes == Probes::second && entry.nextProbeTime < now - kProbeInterval;
  if (wentBack || leapt) entry.nextProbeTime = now + kProbeInterval;
}

// A silent device is asked at half and at three quarters of the timeout. It is not given up unasked, unless the
// timeout leaves no time to ask.
Verdict CheckSilence(Record& entry, int64_t timeout, int64_t now) {
  const int64_t half = std::max<int64_t>(timeout / 2, 1);
  const int64_t threeQuarters = std::max(3 * timeout / 4, half + 1);
  if (now - entry.lastTrafficTime >= timeout) {
    if (entry.expiryProbes != Probes::none || half >= timeout) return Verdict::remove;
    entry.lastTrafficTime = now - half;
  }

  const int64_t idle = now - entry.lastTrafficTime;
  if (entry.expiryProbes == Probes::none && idle >= half) {
    entry.expiryProbes = Probes::first;
  } else if (entry.expiryProbes == Probes::first && idle >= threeQuarters) {
    entry.expiryProbes = Probes::second;
  } else {
    return Verdict::keep;
  }
  return Verdict::probe;
}

Verdict CheckIAmAge(Record& entry, int64_t now) {
  if (entry.refreshProbes == Probes::none) {
    if (!std::exchange(entry.refreshRequested, false) && now - entry.iAmCheckTime < kSecondsPerDay)
      return Verdict::keep;
    entry.refreshProbes = Probes::first;
  } else {
    if (now < entry.nextProbeTime) return Verdict::keep;
    if (entry.refreshProbes == Probes::second) return Verdict::remove;
    entry.refreshProbes = Probes::second;
  }
  entry.nextProbeTime = now + kProbeInterval;
  return Verdict::probe;
}

Verdict Age(Record& entry, int64_t timeout, int64_t now) {
  GuardClock(entry, now);
  return std::max(CheckSilence(entry, timeout, now), CheckIAmAge(entry, now));
}

}  // namespace

// The proxied networks

const Table::NetworkSettings* Table::FindSettings(uint16_t network) const {
  const auto settings = std::ranges::find(settings_, network, &NetworkSettings::network);
  return settings == settings_.end() ? nullptr : &*settings;
}

Table::NetworkSettings* Table::FindSettings(uint16_t network) {
  return const_cast<NetworkSettings*>(std::as_const(*this).FindSettings(network));
}

void Table::SetNetworks(std::span<const NetworkTimeout> networks) {
  for (size_t index = settings_.size(); index-- > 0;) {
    const uint16_t network = settings_[index].network;
    if (std::ranges::count(networks, network, &NetworkTimeout::network) == 0) RemoveNetwork(network);
  }
  for (const NetworkTimeout& wanted : networks) {
    if (wanted.seconds == 0 || wanted.seconds > kMaxTimeout) continue;
    if (NetworkSettings* settings = FindSettings(wanted.network)) {
      settings->timeout = wanted.seconds;
    } else {
      TryAllocate([&] { settings_.push_back({wanted.network, wanted.seconds}); });
    }
  }
}

void Table::RemoveNetwork(uint16_t network) {
  std::erase_if(entries_,
                [&](const Record& entry) { return entry.network == network && entry.kind != Kind::subordinate; });
  std::erase_if(settings_, [&](const NetworkSettings& settings) { return settings.network == network; });
}

std::vector<uint16_t> Table::GetNetworks() const {
  std::vector<uint16_t> networks;
  for (const NetworkSettings& settings : settings_) networks.push_back(settings.network);
  return networks;
}

void Table::SnapshotNetworks() {
  TryAllocate([&] { snapshot_ = GetNetworks(); });
}

bool Table::HaveNetworksChanged() const {
  return !std::ranges::equal(settings_, snapshot_, {}, &NetworkSettings::network);
}

// Sweeps

std::vector<uint16_t> Table::GetNetworksToSweep(int64_t now) {
  std::vector<uint16_t> due;
  for (NetworkSettings& settings : settings_) {
    if (settings.sweptAt > now) settings.sweptAt = now;
    if (!settings.sweptAt || now - *settings.sweptAt >= kSecondsPerDay) due.push_back(settings.network);
  }
  return due;
}

void Table::MarkNetworkSwept(uint16_t network, int64_t now) {
  if (NetworkSettings* settings = FindSettings(network)) settings->sweptAt = now;
}

void Table::ClearSweepMarks() {
  for (NetworkSettings& settings : settings_) settings.sweptAt.reset();
}

void Table::ClearNetwork(uint16_t network) {
  std::erase_if(entries_, [&](const Record& entry) { return entry.network == network; });
  if (NetworkSettings* settings = FindSettings(network)) settings->sweptAt.reset();
}

// Learned entries

Table::LearnResult Table::LearnFromIAm(uint16_t network, Octets mac, const BACnetIAmRequest& iAm, int64_t now) {
  if (!IsProxyEnabledForNetwork(network)) return LearnResult::ignored;
  const uint32_t instance = iAm.GetIAmDeviceIdentifier();
  if (!IsUsableMac(mac) || instance > BACnetObjectIdentifier::kMaxInstance) return LearnResult::invalid;

  Record* byDevice = FindEntryByDevice(network, instance);
  Record* byAddress = FindEntryByAddress(network, mac);
  for (const Record* entry : {byDevice, byAddress}) {
    if (entry && entry->kind != Kind::learned) return LearnResult::ignored;
  }
  if (!byDevice && !byAddress) {
    const size_t count = std::ranges::count_if(
        entries_, [&](const Record& entry) { return entry.network == network && entry.kind != Kind::own; });
    return count < kCapacity && Append(Kind::learned, network, mac, iAm, now) ? LearnResult::added : LearnResult::full;
  }

  Record& kept = byDevice ? *byDevice : *byAddress;
  kept.mac.Assign(mac);
  Refresh(kept, iAm, now);
  if (byDevice == byAddress) return LearnResult::refreshed;
  if (byDevice) Erase(byAddress);
  return LearnResult::moved;
}

void Table::NoteTrafficFrom(uint16_t network, Octets mac, int64_t now) {
  Record* entry = FindEntryByAddress(network, mac);
  if (!entry) return;
  entry->lastTrafficTime = now;
  entry->expiryProbes = Probes::none;
}

std::vector<Table::Probe> Table::AgeEntries(int64_t now) {
  std::vector<Probe> probes;
  for (size_t index = entries_.size(); index-- > 0;) {
    Record& entry = entries_[index];
    if (entry.kind != Kind::learned) continue;
    const NetworkSettings* settings = FindSettings(entry.network);
    const Verdict verdict = settings ? Age(entry, settings->timeout, now) : Verdict::remove;
    if (verdict == Verdict::probe) probes.push_back({entry.network, entry.mac, entry.GetDeviceInstance()});
    if (verdict == Verdict::remove) Erase(&entry);
  }
  return probes;
}

std::vector<const Record*> Table::GetEntriesForWhoIs(const BACnetWhoIsRequest& whoIs) const {
  std::vector<const Record*> answers;
  for (const NetworkSettings& settings : settings_) {
    for (const Record& entry : entries_) {
      if (entry.kind != Kind::learned || entry.network != settings.network) continue;
      if (whoIs.AsksDevice(entry.GetDeviceInstance())) answers.push_back(&entry);
    }
  }
  return answers;
}

// The router's own entries

void Table::UpdateOwnEntries(std::span<const OwnAddress> addresses, const BACnetIAmRequest& iAm, int64_t now) {
  std::erase_if(entries_, [&](const Record& entry) {
    return entry.kind == Kind::own && (std::ranges::count(addresses, entry.network, &OwnAddress::network) == 0 ||
                                       !IsProxyEnabledForNetwork(entry.network));
  });
  for (const OwnAddress& address : addresses) {
    if (IsProxyEnabledForNetwork(address.network) && !address.mac.empty()) UpdateOwnEntry(address, iAm, now);
  }
}

void Table::UpdateOwnEntry(const OwnAddress& address, const BACnetIAmRequest& iAm, int64_t now) {
  std::erase_if(entries_, [&](const Record& entry) {
    return entry.kind == Kind::learned && entry.network == address.network &&
           (entry.GetDeviceInstance() == iAm.GetIAmDeviceIdentifier() || entry.mac == address.mac);
  });
  Record* own = Find([&](const Record& entry) { return entry.kind == Kind::own && entry.network == address.network; });
  if (!own) {
    Append(Kind::own, address.network, address.mac.Get(), iAm, now);
    return;
  }
  own->mac = address.mac;
  own->iAm = iAm;
  own->lastIAmTime = now;
}

// Subordinates

void Table::SetSubordinateEntry(uint16_t network, uint8_t mac, const BACnetIAmRequest& iAm, int64_t now) {
  const uint32_t instance = iAm.GetIAmDeviceIdentifier();
  if (Record* entry = FindSubordinateEntry(instance, mac)) {
    if (entry->network == network && entry->iAm.IsEqual(iAm)) return;
    entry->network = network;
    entry->iAm = iAm;
    entry->lastIAmTime = entry->iAmCheckTime = now;
    return;
  }
  const Octets address(&mac, kMstpMacLength);
  std::erase_if(entries_, [&](const Record& entry) {
    return entry.kind != Kind::subordinate && entry.network == network &&
           (entry.GetDeviceInstance() == instance || entry.mac == address);
  });
  Append(Kind::subordinate, network, address, iAm, now);
}

void Table::ReleaseSubordinateEntry(uint32_t deviceInstance, uint8_t mac, int64_t now) {
  Record* entry = FindSubordinateEntry(deviceInstance, mac);
  if (!entry || !IsProxyEnabledForNetwork(entry->network)) return Erase(entry);
  entry->kind = Kind::learned;
  entry->lastTrafficTime = now;
  entry->refreshProbes = entry->expiryProbes = Probes::none;
  entry->refreshRequested = true;
}

void Table::RemoveSubordinateEntry(uint32_t deviceInstance, uint8_t mac) {
  Erase(FindSubordinateEntry(deviceInstance, mac));
}

// The entries

template <class Predicate>
Record* Table::Find(Predicate matches) {
  const auto entry = std::ranges::find_if(entries_, matches);
  return entry == entries_.end() ? nullptr : &*entry;
}

Record* Table::FindEntryByAddress(uint16_t network, Octets mac) {
  return Find([&](const Record& entry) { return entry.network == network && entry.mac == mac; });
}

Record* Table::FindEntryByDevice(uint16_t network, uint32_t deviceInstance) {
  return Find(
      [&](const Record& entry) { return entry.network == network && entry.GetDeviceInstance() == deviceInstance; });
}

Record* Table::FindSubordinateEntry(uint32_t deviceInstance, uint8_t mac) {
  return Find([&](const Record& entry) {
    return entry.kind == Kind::subordinate && entry.GetDeviceInstance() == deviceInstance &&
           entry.mac == Octets(&mac, kMstpMacLength);
  });
}

bool Table::Append(Kind kind, uint16_t network, Octets mac, const BACnetIAmRequest& iAm, int64_t now) {
  Record entry{.kind = kind, .network = network};
  entry.mac.Assign(mac);
  Refresh(entry, iAm, now);
  return TryAllocate([&] { entries_.push_back(entry); });
}

void Table::Erase(const Record* entry) {
  if (entry) entries_.erase(entries_.begin() + (entry - entries_.data()));
}

bool Table::GetEntryAt(size_t index, int32_t utcOffset, BACnetDeviceAddressProxyTableEntry& entry) const {
  if (index >= entries_.size()) return false;
  const Record& record = entries_[index];
  // False when memory runs out for the entry's address, I-Am or time; the caller says so.
  return TryAllocate([&] {
           entry.SetAddress({record.network, record.mac.Get()});
           entry.SetIAm(record.iAm);
           entry.SetLastIAmTime({record.lastIAmTime, utcOffset});
         }) &&
         entry.UpdateValid();
}

bool Table::IsEntryTimeFromLocalClock(size_t index) const {
  return index < entries_.size() && entries_[index].kind == Kind::own;
}

bool Table::TryConsumeIAmBudget(int64_t now, uint32_t limitPerSecond) {
  if (std::exchange(budgetSecond_, now) != now) budgetCount_ = 0;
  if (budgetCount_ >= limitPerSecond) return false;
  ++budgetCount_;
  return true;
}

}  // namespace QVRBACnetStack
