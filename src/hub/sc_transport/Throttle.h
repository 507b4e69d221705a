#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <utility>

/// Lets something happen at most once in a period, and counts how often it held it back.
class Throttle {
 public:
  explicit Throttle(std::chrono::seconds period) : period_(period) {}

  bool Allow(std::chrono::steady_clock::time_point now) {
    if (last_ && now - *last_ < period_) {
      ++heldBack_;
      return false;
    }
    last_ = now;
    return true;
  }

  uint64_t TakeHeldBackCount() { return std::exchange(heldBack_, 0); }

  /// Allows the next time, however soon it comes.
  void Reset() { last_.reset(); }

 private:
  std::chrono::seconds period_;
  std::optional<std::chrono::steady_clock::time_point> last_;
  uint64_t heldBack_ = 0;
};
