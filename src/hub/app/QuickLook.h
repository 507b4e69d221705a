#pragma once

#include <chrono>

/// Whether the main loop looks for the next frame at once instead of sleeping.
///
/// Waking from a sleep costs each frame tens of microseconds. While frames come less than a millisecond apart, the next
/// one is often a device's prompt answer, so for a moment after frames have moved the loop looks again without
/// sleeping. It spends at most a tenth of each second so, which keeps a hub with steady traffic off a full core.
class QuickLook {
 public:
  using Clock = std::chrono::steady_clock;

  static constexpr std::chrono::microseconds kAfterFrames{100};
  static constexpr std::chrono::milliseconds kFramesCloseTogether{1};
  static constexpr std::chrono::milliseconds kMostEachSecond{100};

  /// Called before each wait; `framesMoved` says that frames were received or sent since the last call.
  bool BeforeWait(Clock::time_point now, bool framesMoved);

 private:
  Clock::time_point lastCall_;
  Clock::time_point lastFrames_;
  bool framesCloseTogether_ = false;
  bool looked_ = false;
  Clock::time_point secondStart_;
  Clock::duration lookedThisSecond_{};
};
