/*
 * Keeps two bounded maps by VMAC: the URIs that nodes answered with, and the requests still
 * waiting or backing off. A caller gives up an overdue request, checks MayAsk, then records the
 * new request. An answer stored by StoreResolvedUri ends the pending entry and with it the count
 * of failures.
 */
#include "stack/datalink/sc/connector/AddressResolutionTable.h"

#include <algorithm>
#include <iterator>
#include <tuple>

namespace QVRBACnetStack {

void AddressResolutionTable::StoreResolvedUri(const BACnetSCVmac& vmac, std::string_view uri) {
  // What may run out of memory comes first, and changes nothing when it does.
  std::string stored(uri);
  // Worked out before the insertion below, after which the map would contain the VMAC in any case.
  const bool needsRoom = resolved_.size() >= kCapacity && !resolved_.contains(vmac);
  Resolved& entry = resolved_[vmac];
  if (needsRoom) {
    // False sorts before true, so the new entry ranks last. Its use number is still 0 and would
    // otherwise make it the victim.
    const auto rank = [&](const auto& other) { return std::pair(&other.second == &entry, other.second.useNumber); };
    // Erasing from a map leaves references to its other elements valid, so the entry can still be
    // filled.
    resolved_.erase(std::ranges::min_element(resolved_, {}, rank));
  }
  entry = {std::move(stored), ++useCounter_};
  pending_.erase(vmac);
}

std::string_view AddressResolutionTable::GetResolvedUri(const BACnetSCVmac& vmac) {
  const auto entry = resolved_.find(vmac);
  if (entry == resolved_.end()) return {};
  // Reading counts as use and protects the entry from eviction.
  entry->second.useNumber = ++useCounter_;
  return entry->second.uri;
}

void AddressResolutionTable::ForgetResolvedUri(std::string_view uri) {
  std::erase_if(resolved_, [&](const auto& entry) { return entry.second.uri == uri; });
}

std::optional<uint16_t> AddressResolutionTable::GiveUpOverdueRequest(const BACnetSCVmac& vmac, uint64_t now) {
  const auto entry = pending_.find(vmac);
  if (entry == pending_.end() || !entry->second.outstanding) return std::nullopt;
  const Pending& request = entry->second;
  // A request made at 100 is still awaited at 109 and given up at 110. When the clock has gone
  // back before 100, it is given up at once.
  if (request.requestTime <= now && now < request.requestTime + kAnswerWaitSeconds) return std::nullopt;
  MarkResolutionFailed(vmac);
  // The reference still holds, because marking the failure changes the entry but does not erase
  // it.
  return request.messageId;
}

bool AddressResolutionTable::MayAsk(const BACnetSCVmac& vmac, uint64_t now) const {
  const auto entry = pending_.find(vmac);
  return entry == pending_.end() || !entry->second.IsBusy(now);
}

std::optional<uint16_t> AddressResolutionTable::RecordPendingResolution(const BACnetSCVmac& vmac, uint16_t messageId,
                                                                        uint64_t now) {
  // The entry is made before another makes room for it, so that memory that runs out changes nothing.
  const bool needsRoom = pending_.size() >= kCapacity && !pending_.contains(vmac);
  // An entry that exists keeps its failures, so asking again does not shorten the next wait.
  Pending& request = pending_[vmac];
  const std::optional<uint16_t> givenUp = needsRoom ? EvictPendingResolution(now, request) : std::nullopt;
  request.outstanding = true;
  request.messageId = messageId;
  request.requestTime = now;
  return givenUp;
}

// The oldest of those that hold nothing back any more; failing that, the oldest of all; never the one spared.
std::optional<uint16_t> AddressResolutionTable::EvictPendingResolution(uint64_t now, const Pending& spared) {
  const auto victim = std::ranges::min_element(pending_, {}, [&](const auto& entry) {
    // Compared from left to right: the spared entry comes last, idle ones come before busy ones,
    // and the earliest request time decides among equals.
    return std::tuple(&entry.second == &spared, entry.second.IsBusy(now), entry.second.requestTime);
  });
  // Copied, since the erasure destroys the entry whose message ID is still needed.
  const Pending request = victim->second;
  pending_.erase(victim);
  if (!request.outstanding) return std::nullopt;
  return request.messageId;
}

void AddressResolutionTable::MarkResolutionFailed(const BACnetSCVmac& vmac) {
  static constexpr uint64_t kBackoffSeconds[] = {60, 120, 240, 480, 600};
  const auto entry = pending_.find(vmac);
  if (entry == pending_.end()) return;
  Pending& request = entry->second;
  request.outstanding = false;
  if (request.failures < std::size(kBackoffSeconds)) ++request.failures;
  // The wait runs from the request, not from the moment of failure. For requests made at 100, a
  // first failure holds until 160 and a second until 220; from the fifth on the wait stays at 600
  // seconds.
  request.backoffEnd = request.requestTime + kBackoffSeconds[request.failures - 1];
}

void AddressResolutionTable::ClearAddressResolution() {
  resolved_.clear();
  pending_.clear();
}

}  // namespace QVRBACnetStack
