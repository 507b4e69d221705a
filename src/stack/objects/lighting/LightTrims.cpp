#include "stack/objects/lighting/LightTrims.h"

namespace QVRBACnetStack {

float LightTrims::Clamp(float level) const {
  if (AreCrossed()) return level;
  if (highEnd_ && level > *highEnd_) return *highEnd_;
  if (lowEnd_ && level > kOffLevel && level < *lowEnd_) return *lowEnd_;
  return level;
}

void LightTrims::StartFade(float from) {
  if (fadeMilliseconds_ == 0) return StopFade();
  fadeFrom_ = from;
  elapsedMilliseconds_ = 0;
}

void LightTrims::AdvanceFade(uint64_t milliseconds) {
  if (!fadeFrom_) return;
  elapsedMilliseconds_ += milliseconds;
  if (elapsedMilliseconds_ >= fadeMilliseconds_) StopFade();
}

float LightTrims::FadeToward(float target) const {
  if (!fadeFrom_ || elapsedMilliseconds_ >= fadeMilliseconds_) return target;
  return *fadeFrom_ + float(elapsedMilliseconds_) / float(fadeMilliseconds_) * (target - *fadeFrom_);
}

}  // namespace QVRBACnetStack
