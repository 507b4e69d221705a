#pragma once

#include <cstdint>
#include <optional>

namespace QVRBACnetStack {

struct BACnetStackCallbacks;

constexpr uint64_t DeadlineFromMilliseconds(uint64_t nowSeconds, uint64_t milliseconds) {
  return nowSeconds + (milliseconds + 999) / 1000;
}

// One reading of the host's clocks.
struct Instant {
  static Instant Now(const BACnetStackCallbacks& callbacks);

  uint64_t seconds = 0;
  std::optional<uint64_t> milliseconds = {};  // where the host has such a clock
};

// When a timer runs out: to the millisecond where the host's clock allows, else in whole seconds, rounded up.
class Deadline {
 public:
  Deadline() = default;
  Deadline(Instant now, uint64_t milliseconds);

  uint64_t GetSeconds() const { return at_.seconds; }
  // A request's timer runs out at its deadline; a segment's only after it, so that one of 1 s lasts at least that.
  bool IsReached(Instant now) const {
    return IsPrecise(now) ? *at_.milliseconds <= *now.milliseconds : at_.seconds <= now.seconds;
  }
  bool IsPassed(Instant now) const {
    return IsPrecise(now) ? *at_.milliseconds < *now.milliseconds : at_.seconds < now.seconds;
  }

 private:
  bool IsPrecise(Instant now) const { return at_.milliseconds && now.milliseconds; }

  Instant at_;
};

}  // namespace QVRBACnetStack
