/*
 * Tracks remote devices from unbound through bound to unresponsive, and holds writes until their
 * device is found. Acquire and Release count the references that keep an entry, and UpdateBinding
 * stores the route by which an I-Am came. Probing runs in passes: NoteTime says whether one is
 * due, BuildWhoIsPlan lists the requests without changing anything, and MarkProbed then books
 * them. The last two choose entries by the same due test, so they need the same time and filter.
 */
#include "stack/objects/DABTable.h"

#include <algorithm>

#include "stack/encoding/Allocation.h"
#include "stack/log/BACnetStackLog.h"
#include "stack/types/addressing/BACnetAddressBinding.h"

namespace QVRBACnetStack {
namespace {

auto GoesTo(uint32_t deviceInstance) {
  return [deviceInstance](const PendingWrite& write) { return write.target.deviceInstance == deviceInstance; };
}

// The result refers to `write` and must not outlive it.
auto HasKeyOf(const PendingWrite& write) {
  return [&write](const PendingWrite& other) { return other.HasSameKey(write); };
}

}  // namespace

bool PendingWrite::HasSameKey(const PendingWrite& other) const {
  return writeId == other.writeId && priority == other.priority &&
         target.deviceInstance == other.target.deviceInstance && target.object == other.target.object &&
         target.property == other.target.property && target.arrayIndex == other.target.arrayIndex;
}

const DABTable::Entry* DABTable::Find(uint32_t deviceInstance) const {
  const auto entry = std::ranges::find(entries_, deviceInstance, &Entry::deviceInstance);
  return entry == entries_.end() ? nullptr : &*entry;
}

DABTable::Entry* DABTable::Find(uint32_t deviceInstance) {
  return const_cast<Entry*>(std::as_const(*this).Find(deviceInstance));
}

bool DABTable::Acquire(uint32_t deviceInstance) {
  if (deviceInstance > BACnetObjectIdentifier::kMaxInstance) {
    return Log().Error("DAB.Acquire: device instance=[%u] out of range", deviceInstance);
  }
  // A new entry starts with one reference, so each successful Acquire needs exactly one Release.
  if (Entry* entry = Find(deviceInstance)) {
    ++entry->references;
    return true;
  }
  if (entries_.size() >= kMaxEntries) {
    return Log().Error("DAB.Acquire: table full (max=[%zu]), rejecting deviceInstance=[%u]", kMaxEntries,
                       deviceInstance);
  }
  return TryAllocate([&] { entries_.push_back({.deviceInstance = deviceInstance}); });
}

bool DABTable::Release(uint32_t deviceInstance) {
  const auto entry = std::ranges::find(entries_, deviceInstance, &Entry::deviceInstance);
  if (entry == entries_.end()) return false;
  if (--entry->references > 0) return true;
  entries_.erase(entry);
  // Without an entry no I-Am could bind the device, so writes still waiting for it would only fill
  // the table.
  std::erase_if(pendingWrites_, GoesTo(deviceInstance));
  return true;
}

void DABTable::UpdateBinding(uint32_t deviceInstance, DataLinkType type, const PeerFields& peer, Octets vmac) {
  DeviceRoute route;
  route.dataLinkType = type;
  route.networkPortInstance = peer.networkPortInstance;
  route.connectionString.Assign(peer.connectionString);
  // Done before the entry is looked up: an I-Am from a device that nobody refers to still shows a
  // way to broadcast. The network and MAC are not set yet, so the stored route keeps their
  // defaults.
  if (!route.connectionString.empty()) broadcastRoute_ = route;

  Entry* entry = Find(deviceInstance);
  if (!entry || peer.network == kGlobalBroadcastNetwork) return;
  route.network = peer.network;
  route.mac.Assign(peer.address);
  entry->route = route;
  // If the new address cannot be taken, the old one is cleared, so that it is not shown beside the
  // new route.
  if (!entry->vmac.Assign(vmac)) entry->vmac.Clear();
  entry->state = State::bound;
  entry->failedProbes = 0;
}

const DeviceRoute* DABTable::Resolve(uint32_t deviceInstance) const {
  const Entry* entry = Find(deviceInstance);
  // An unresponsive device still resolves, to the route it was last heard on.
  return entry && entry->state != State::unbound ? &entry->route : nullptr;
}

std::optional<DABTable::State> DABTable::GetState(uint32_t deviceInstance) const {
  const Entry* entry = Find(deviceInstance);
  return entry ? std::optional(entry->state) : std::nullopt;
}

bool DABTable::GetBinding(size_t index, BACnetAddressBinding& binding) const {
  if (index >= entries_.size() || entries_[index].state == State::unbound) return false;
  const Entry& entry = entries_[index];
  // The first address found wins: the MAC on a remote network, then the IPv6 peer's virtual MAC,
  // then a short connection string.
  Octets mac = entry.route.mac.Get();
  if (mac.empty()) mac = entry.vmac.Get();
  // A short connection string is the MAC itself; a long one, such as a WebSocket's name, is none.
  if (mac.empty() && entry.route.connectionString.size() <= BACNET_NPDU_MAX_SLEN) {
    mac = entry.route.connectionString.Get();
  }
  return !mac.empty() && binding.SetAddressBinding(entry.deviceInstance, entry.route.network, mac);
}

bool DABTable::RememberPendingWrite(const PendingWrite& write) {
  const uint32_t deviceInstance = write.target.deviceInstance;
  if (!Find(deviceInstance)) {
    Log().Notice("DAB.RememberPendingWrite: device instance=[%u] is not in the table - no I-Am would bind it",
                 deviceInstance);
    return false;
  }
  // A Channel counts the answers to its writes, so each of those is kept. Of the others only the latest matters.
  if (write.writeId == 0) {
    const auto earlier = std::ranges::find_if(pendingWrites_, HasKeyOf(write));
    if (earlier != pendingWrites_.end()) {
      *earlier = write;
      return true;
    }
  }
  // Checked after the replacement above, so a full table still takes a newer value for a write
  // that it already holds.
  if (pendingWrites_.size() >= kMaxPendingWrites) {
    return Log().Error(
        "DAB.RememberPendingWrite: pending-write table full (max=[%zu]), dropping the write to deviceInstance=[%u]",
        kMaxPendingWrites, deviceInstance);
  }
  return TryAllocate([&] { pendingWrites_.push_back(write); });
}

void DABTable::RemovePendingWrite(const PendingWrite& write) {
  // Writes of one Channel command may share a key, so only the first match goes and the others
  // keep waiting.
  const auto match = std::ranges::find_if(pendingWrites_, HasKeyOf(write));
  if (match != pendingWrites_.end()) pendingWrites_.erase(match);
}

bool DABTable::HasPendingWrites(uint32_t deviceInstance) const {
  return std::ranges::any_of(pendingWrites_, GoesTo(deviceInstance));
}

std::vector<PendingWrite> DABTable::TakePendingWrites(uint32_t deviceInstance) {
  std::vector<PendingWrite> taken;
  // The writes are copied before they are erased. When memory runs out they stay in the table, and
  // the empty result does not mean that none are waiting.
  if (!TryAllocate([&] { std::ranges::copy_if(pendingWrites_, std::back_inserter(taken), GoesTo(deviceInstance)); })) {
    return {};
  }
  std::erase_if(pendingWrites_, GoesTo(deviceInstance));
  return taken;
}

void DABTable::CancelPendingWritesForWriteId(uint32_t writeId) {
  // 0 marks writes that belong to no Channel, so it must not cancel them all as one group.
  if (writeId == 0) return;
  std::erase_if(pendingWrites_, [writeId](const PendingWrite& write) { return write.writeId == writeId; });
}

bool DABTable::IsDue(const Entry& entry, int64_t now) const {
  // Probed at 1000 with an interval of 3600, an entry is due from 4600 on. One that was never
  // probed is due at once.
  return !entry.lastProbe || *entry.lastProbe + settings_.interval <= now;
}

bool DABTable::CanProbe(const Entry& entry) const {
  // An unbound device can only be sought by broadcast, which needs a way learned from some earlier
  // I-Am. The others are asked directly over their own route.
  return entry.state == State::unbound ? broadcastRoute_.has_value() : !entry.route.connectionString.empty();
}

bool DABTable::NoteTime(int64_t now) {
  // A clock that was set back must not hold the probes up until it has caught up.
  for (Entry& entry : entries_) {
    // An empty optional compares less than any number, so an entry that was never probed stays
    // that way.
    if (entry.lastProbe > now) entry.lastProbe = now;
  }
  lastPass_ = std::min(lastPass_, now);

  if (settings_.interval == 0) return false;
  return lastPass_ == 0 || now >= lastPass_ + settings_.interval || NeedsImmediateProbe();
}

bool DABTable::NeedsImmediateProbe() const {
  // Without the CanProbe test, an unbound device with no broadcast route would make a pass due in
  // every tick, with nothing to send.
  return std::ranges::any_of(entries_, [this](const Entry& entry) { return !entry.lastProbe && CanProbe(entry); });
}

// Needs a stored broadcast route; BuildWhoIsPlan checks for one before it plans ranges. On MS/TP
// the peer's MAC gives way to the broadcast MAC, and on IPv4 the string is emptied, which
// CanBeSent accepts for a broadcast.
DeviceRoute DABTable::GetRangeRoute() const {
  DeviceRoute route = *broadcastRoute_;
  route.network = kGlobalBroadcastNetwork;
  if (route.dataLinkType == DataLinkType::mstp) route.connectionString.Assign(Octets(&kMstpBroadcastMac, 1));
  if (route.dataLinkType == DataLinkType::ipv4) route.connectionString.Clear();
  return route;
}

void DABTable::PlanRanges(std::vector<uint32_t>& instances, std::vector<PlannedWhoIs>& plan) const {
  // The order matters: the unsigned difference below would wrap around if an instance were smaller
  // than the range's upper limit.
  std::ranges::sort(instances);
  for (const uint32_t instance : instances) {
    // The gap is measured from the range's current end, so ranges can grow by steps. With a gap of
    // 10, instances 5, 12, 22 and 40 give 5 to 22 and 40 to 40. Direct requests earlier in the
    // plan are not broadcasts and are never widened.
    if (!plan.empty() && plan.back().broadcast && instance - plan.back().highLimit <= settings_.rangeGap) {
      plan.back().highLimit = instance;
    } else {
      plan.push_back({instance, instance, true, GetRangeRoute()});
    }
  }
}

std::vector<PlannedWhoIs> DABTable::BuildWhoIsPlan(int64_t now, Filter excluded) const {
  std::vector<PlannedWhoIs> plan;
  // Short of memory, the requests planned so far still go out.
  TryAllocate([&] {
    std::vector<uint32_t> unbound;
    for (const Entry& entry : entries_) {
      if (!IsDue(entry, now) || excluded(entry.deviceInstance)) continue;
      if (entry.state == State::unbound) {
        unbound.push_back(entry.deviceInstance);
      } else {
        plan.push_back({entry.deviceInstance, entry.deviceInstance, false, entry.route});
      }
    }
    // Without a broadcast route the unbound devices are left out. MarkProbed skips them as well,
    // so they stay due until a route is known.
    if (broadcastRoute_) PlanRanges(unbound, plan);
  });
  return plan;
}

void DABTable::MarkProbed(int64_t now, Filter excluded) {
  for (Entry& entry : entries_) {
    if (!IsDue(entry, now) || !CanProbe(entry)) continue;
    // Excluded entries are stamped too, or one that was never probed would call for a new pass in
    // every tick. They are not charged with a failure.
    entry.lastProbe = now;
    if (excluded(entry.deviceInstance)) continue;
    // The count rises with each probe and UpdateBinding sets it back to 0. With a limit of 3, a
    // bound device turns unresponsive in the third pass without an I-Am in between.
    if (++entry.failedProbes >= settings_.failureLimit && entry.state == State::bound) {
      entry.state = State::unresponsive;
    }
  }
  lastPass_ = now;
}

void DABTable::ProbeNow(uint32_t deviceInstance) {
  // An entry without a last probe is due, and NoteTime then starts a pass early if probing is on
  // and there is a route to ask by. An unknown instance is ignored.
  if (Entry* entry = Find(deviceInstance)) entry->lastProbe.reset();
}

}  // namespace QVRBACnetStack
