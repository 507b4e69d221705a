#include "stack/network/router/RouterClock.h"

#include <algorithm>

namespace QVRBACnetStack {
namespace {

constexpr uint32_t kMinTicksPerSecond = 2500;

constexpr bool IsBefore(uint32_t tick, uint32_t other) { return static_cast<int32_t>(tick - other) < 0; }

}  // namespace

void RouterClock::Observe(RouterTime now) {
  if (lastSecond_ == now.second) return;
  if (lastSecond_ && now.second == *lastSecond_ + 1) ticksPerSecond_ = now.tick - firstTickOfSecond_;
  lastSecond_ = now.second;
  firstTickOfSecond_ = now.tick;
}

bool RouterClock::HasExpired(RouterTime since, RouterTimeout timeout, RouterTime now) const {
  if (now.second < since.second || now.second - since.second >= timeout.seconds) return true;

  const bool isObservedSecond = lastSecond_ == now.second;
  if (now.second != since.second) {
    return isObservedSecond && now.tick - firstTickOfSecond_ >= GetTickThreshold(timeout);
  }
  const uint32_t base = isObservedSecond && !IsBefore(firstTickOfSecond_, since.tick) ? firstTickOfSecond_ : since.tick;
  return now.tick < base || now.tick - base >= GetTickThreshold(timeout);
}

uint32_t RouterClock::GetTickThreshold(RouterTimeout timeout) const {
  const uint64_t ticks = uint64_t{timeout.tickSpan} * std::max(ticksPerSecond_, kMinTicksPerSecond);
  return static_cast<uint32_t>(std::min<uint64_t>(ticks, UINT32_MAX));
}

}  // namespace QVRBACnetStack
