#include "stack/network/BACnetSourceRateLimiter.h"

#include <algorithm>

namespace QVRBACnetStack {

BACnetSourceRateLimiter::BACnetSourceRateLimiter(uint8_t capacity, uint8_t refillPerSecond, uint32_t ticksPerSecond)
    : capacity_(capacity), refillPerSecond_(refillPerSecond), ticksPerSecond_(std::max(ticksPerSecond, 1u)) {}

void BACnetSourceRateLimiter::Clear() {
  slots_ = {};
  useCounter_ = 0;
}

bool BACnetSourceRateLimiter::Allow(uint32_t portId, Octets address, size_t identityLength, uint64_t now,
                                    uint32_t ticks, bool useTickFallback) {
  if (address.empty() || address.size() > kIpv6MacLength || identityLength > address.size()) return false;
  Source source{portId, address.size(), {}};
  source.identity.Assign(address.first(identityLength));

  Slot& slot = FindOrTakeSlot(source, now, ticks);
  slot.lastUse = ++useCounter_;
  Refill(slot, now, ticks, useTickFallback);
  if (slot.tokens == 0) return false;
  --slot.tokens;
  return true;
}

BACnetSourceRateLimiter::Slot& BACnetSourceRateLimiter::FindOrTakeSlot(const Source& source, uint64_t now,
                                                                       uint32_t ticks) {
  for (Slot& slot : slots_) {
    if (slot.source == source) return slot;
  }
  for (Slot& slot : slots_) {
    if (!slot.source) return slot = {source, 0, capacity_, now, ticks};
  }
  // The newcomer inherits the bucket, so that nobody gains a full one by crowding others out.
  Slot& leastRecent = *std::ranges::min_element(slots_, {}, &Slot::lastUse);
  leastRecent.source = source;
  return leastRecent;
}

void BACnetSourceRateLimiter::Refill(Slot& slot, uint64_t now, uint32_t ticks, bool useTickFallback) const {
  // A clock that stepped back counts as one second.
  uint64_t seconds = now < slot.refilledAtSecond ? 1 : now - slot.refilledAtSecond;
  if (useTickFallback) seconds = std::max<uint64_t>(seconds, (ticks - slot.refilledAtTick) / ticksPerSecond_);
  if (seconds == 0) return;

  slot.refilledAtSecond = now;
  slot.refilledAtTick = ticks;
  const uint64_t tokens = slot.tokens + std::min<uint64_t>(seconds, capacity_) * refillPerSecond_;
  slot.tokens = static_cast<uint8_t>(std::min<uint64_t>(tokens, capacity_));
}

}  // namespace QVRBACnetStack
