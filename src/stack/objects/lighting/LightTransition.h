#pragma once

#include <cstdint>

#include "stack/enums/LightingEnums.h"

namespace QVRBACnetStack {

// The level of a dimmable light before its trims, as it fades or ramps from one value to another.
class LightTransition {
 public:
  float GetLevel() const { return level_; }
  // Idle, fade-active or ramp-active.
  LightingInProgress GetProgress() const { return progress_; }
  bool IsRunning() const { return progress_ != LightingInProgress::idle; }
  bool IsRunningAt(uint8_t priority) const { return IsRunning() && priority_ == priority; }

  // Each takes the place of a running transition.
  void JumpTo(float level);
  void StartFade(uint8_t priority, float from, float target, uint32_t milliseconds);
  void StartRamp(uint8_t priority, float from, float target, float percentPerSecond);

  // A command at `priority` halts a transition at that or a lower one, where it is. True when it did.
  bool YieldTo(uint8_t priority);
  void Advance(uint64_t milliseconds);

 private:
  void Start(LightingInProgress progress, uint8_t priority, float from, float target);
  void AdvanceFade();
  void AdvanceRamp();

  float level_ = 0;
  LightingInProgress progress_ = LightingInProgress::idle;
  uint8_t priority_ = 0;
  float from_ = 0;
  float target_ = 0;
  uint64_t elapsedMilliseconds_ = 0;
  uint32_t fadeMilliseconds_ = 0;
  float rampRate_ = 0;
};

}  // namespace QVRBACnetStack
