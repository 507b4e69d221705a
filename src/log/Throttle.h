#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <utility>

namespace QVRLog {

/// Lets something happen at most once in a period, and counts how often it held it back.
class Throttle {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  explicit Throttle(std::chrono::seconds period) : period_(period) {}

  bool Allow(TimePoint now) {
    if (last_ && now - *last_ < period_) {
      ++heldBack_;
      return false;
    }
    last_ = now;
    return true;
  }

  uint64_t TakeHeldBackCount() { return std::exchange(heldBack_, 0); }
  bool IsHoldingBack() const { return heldBack_ != 0; }

  /// Allows the next time, however soon it comes.
  void Reset() { last_.reset(); }

 private:
  std::chrono::seconds period_;
  std::optional<TimePoint> last_;
  uint64_t heldBack_ = 0;
};

}  // namespace QVRLog
