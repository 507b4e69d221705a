#pragma once

#include <cstdint>
#include <optional>

namespace QVRBACnetStack {

// A moment as the network layer knows it. Its own ticks stand in for seconds where the host's clock is missing or
// stands still.
struct RouterTime {
  uint64_t second = 0;
  uint32_t tick = 0;
  bool hasClock = true;
};

// How long something lasts by the host's clock, and for how many seconds' worth of ticks when that does not advance.
struct RouterTimeout {
  uint64_t seconds = 0;
  uint32_t tickSpan = 0;
};

// Measures the tick rate against the host's clock, so that the router's timers run out whatever that clock does.
class RouterClock {
 public:
  void Observe(RouterTime now);
  bool HasExpired(RouterTime since, RouterTimeout timeout, RouterTime now) const;

 private:
  uint32_t GetTickThreshold(RouterTimeout timeout) const;

  std::optional<uint64_t> lastSecond_;
  uint32_t firstTickOfSecond_ = 0;
  uint32_t ticksPerSecond_ = 0;
};

}  // namespace QVRBACnetStack
