#include "stack/objects/lighting/LightTransition.h"

#include <cmath>

namespace QVRBACnetStack {

void LightTransition::JumpTo(float level) {
  progress_ = LightingInProgress::idle;
  level_ = level;
}

void LightTransition::StartFade(uint8_t priority, float from, float target, uint32_t milliseconds) {
  Start(LightingInProgress::fadeActive, priority, from, target);
  fadeMilliseconds_ = milliseconds;
}

void LightTransition::StartRamp(uint8_t priority, float from, float target, float percentPerSecond) {
  Start(LightingInProgress::rampActive, priority, from, target);
  rampRate_ = percentPerSecond;
}

void LightTransition::Start(LightingInProgress progress, uint8_t priority, float from, float target) {
  progress_ = progress;
  priority_ = priority;
  level_ = from_ = from;
  target_ = target;
  elapsedMilliseconds_ = 0;
}

bool LightTransition::YieldTo(uint8_t priority) {
  if (!IsRunning() || priority_ < priority) return false;
  progress_ = LightingInProgress::idle;
  return true;
}

void LightTransition::Advance(uint64_t milliseconds) {
  if (!IsRunning()) return;
  elapsedMilliseconds_ += milliseconds;
  progress_ == LightingInProgress::fadeActive ? AdvanceFade() : AdvanceRamp();
}

void LightTransition::AdvanceFade() {
  if (elapsedMilliseconds_ >= fadeMilliseconds_) return JumpTo(target_);
  level_ = from_ + float(elapsedMilliseconds_) / float(fadeMilliseconds_) * (target_ - from_);
}

void LightTransition::AdvanceRamp() {
  constexpr float kMillisecondsPerSecond = 1000;
  const float distance = float(elapsedMilliseconds_) / kMillisecondsPerSecond * rampRate_;
  if (distance >= std::fabs(target_ - from_)) return JumpTo(target_);
  level_ = from_ + std::copysign(distance, target_ - from_);
}

}  // namespace QVRBACnetStack
