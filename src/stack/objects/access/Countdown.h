#pragma once

#include <cstdint>
#include <optional>

namespace QVRBACnetStack {

// A timer that is moved on by the milliseconds of each tick.
class Countdown {
 public:
  void Start(uint64_t milliseconds) { remaining_ = milliseconds; }
  void Stop() { remaining_.reset(); }
  bool IsRunning() const { return remaining_.has_value(); }

  // When it runs out it stops, and answers what is left of `elapsed`.
  std::optional<uint64_t> Advance(uint64_t elapsed) {
    if (!remaining_) return std::nullopt;
    if (elapsed < *remaining_) {
      *remaining_ -= elapsed;
      return std::nullopt;
    }
    const uint64_t rest = elapsed - *remaining_;
    Stop();
    return rest;
  }

 private:
  std::optional<uint64_t> remaining_;
};

}  // namespace QVRBACnetStack
