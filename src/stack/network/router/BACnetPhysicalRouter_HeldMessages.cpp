// The messages that wait for a route, and the budget for searching one.
#include <algorithm>
#include <utility>

#include "stack/network/router/BACnetPhysicalRouter.h"

namespace QVRBACnetStack {
namespace {

constexpr ptrdiff_t kMaxHeldMessagesPerSource = 2;
// With a clock of whole seconds, two make sure that more than one has passed.
constexpr RouterTimeout kHoldTimeout{.seconds = 2, .tickSpan = 4};

constexpr uint64_t kSearchTokensPerSecond = 2;
constexpr uint32_t kTicksPerSecondWithoutClock = 5000;

Octets GetSourceIdentity(const BACnetHeldMessage& message) {
  return message.replyAddress.Get().first(message.comparedReplyLength);
}

bool IsSameSource(const BACnetHeldMessage& one, const BACnetHeldMessage& other) {
  return one.ingressPortId == other.ingressPortId && one.replyAddress.size() == other.replyAddress.size() &&
         std::ranges::equal(GetSourceIdentity(one), GetSourceIdentity(other));
}

bool IsFor(const std::optional<HeldMessageSlot>& slot, uint16_t dnet, uint8_t ingressPortId) {
  return slot && slot->header.dnet == dnet && slot->header.ingressPortId == ingressPortId;
}

}  // namespace

HoldOutcome BACnetPhysicalRouter::HoldMessage(const BACnetHeldMessage& header, Octets data) {
  if (!IsNetworkNumber(header.dnet) || !IsPortEnabled(header.ingressPortId)) return HoldOutcome::refused;
  if (data.empty() || data.size() > kMaxRoutedNpduLength) return HoldOutcome::badData;
  if (header.comparedReplyLength > header.replyAddress.size()) {
    Log().Error("Refusing to hold a message for dnet=[%u]: identity length=[%zu] exceeds the peer address length=[%zu]",
                header.dnet, header.comparedReplyLength, header.replyAddress.size());
    return HoldOutcome::refused;
  }

  const auto isFromSameSource = [&](const auto& slot) { return slot && IsSameSource(slot->header, header); };
  if (std::ranges::count_if(heldMessages_, isFromSameSource) >= kMaxHeldMessagesPerSource) {
    return HoldOutcome::sourceLimit;
  }
  const auto free = std::ranges::find_if(heldMessages_, [](const auto& slot) { return !slot; });
  if (free == heldMessages_.end()) return HoldOutcome::noFreeSlot;

  HeldMessageSlot& slot = free->emplace();
  slot.header = header;
  slot.dataLength = data.size();
  std::copy(data.begin(), data.end(), slot.data.begin());
  clock_.Observe(header.heldAt);
  return HoldOutcome::held;
}

size_t BACnetPhysicalRouter::GetHeldMessageCount() const {
  return std::ranges::count_if(heldMessages_, [](const auto& slot) { return slot.has_value(); });
}

bool BACnetPhysicalRouter::IsRouteSearchPending(uint16_t dnet, uint8_t ingressPortId) const {
  return std::ranges::any_of(
      heldMessages_, [&](const auto& slot) { return IsFor(slot, dnet, ingressPortId) && slot->header.searchSent; });
}

const BACnetHeldMessage* BACnetPhysicalRouter::FindHeldMessageAwaitingSearch() const {
  for (const auto& slot : heldMessages_) {
    if (slot && !slot->header.searchSent) return &slot->header;
  }
  return nullptr;
}

void BACnetPhysicalRouter::MarkRouteSearchSent(uint16_t dnet, uint8_t ingressPortId) {
  for (auto& slot : heldMessages_) {
    if (IsFor(slot, dnet, ingressPortId)) slot->header.searchSent = true;
  }
}

std::optional<HeldMessageSlot> BACnetPhysicalRouter::TakeHeldMessageForNetwork(uint16_t dnet) {
  for (auto& slot : heldMessages_) {
    if (slot && slot->header.dnet == dnet) return std::exchange(slot, std::nullopt);
  }
  return std::nullopt;
}

std::optional<BACnetHeldMessage> BACnetPhysicalRouter::TakeExpiredHeldMessage(RouterTime now) {
  clock_.Observe(now);
  for (auto& slot : heldMessages_) {
    if (!slot || !clock_.HasExpired(slot->header.heldAt, kHoldTimeout, now)) continue;
    const BACnetHeldMessage header = slot->header;
    slot.reset();
    return header;
  }
  return std::nullopt;
}

void BACnetPhysicalRouter::DropHeldMessagesOnPort(uint8_t portId) {
  for (auto& slot : heldMessages_) {
    if (!slot || slot->header.ingressPortId != portId) continue;
    Log().Notice("Dropping a held message for dnet=[%u]: its ingress port=[%u] is no longer enabled", slot->header.dnet,
                 portId);
    slot.reset();
  }
}

bool BACnetPhysicalRouter::AllowRouteSearch(RouterTime now) {
  const RouterTime last = searchTokensRefilledAt_;
  // A clock that steps back counts as one second.
  uint64_t elapsed = now.second < last.second ? 1 : now.second - last.second;
  if (!now.hasClock) elapsed = std::max<uint64_t>(elapsed, (now.tick - last.tick) / kTicksPerSecondWithoutClock);
  if (elapsed != 0) {
    const uint64_t earned = std::min<uint64_t>(elapsed, kMaxSearchTokens) * kSearchTokensPerSecond;
    searchTokens_ = static_cast<uint8_t>(std::min<uint64_t>(searchTokens_ + earned, kMaxSearchTokens));
    searchTokensRefilledAt_ = now;
  }

  if (searchTokens_ == 0) return false;
  --searchTokens_;
  return true;
}

}  // namespace QVRBACnetStack
