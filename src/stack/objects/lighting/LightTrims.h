#pragma once

#include <cstdint>
#include <optional>

namespace QVRBACnetStack {

// In percent. A light that is on at all is on by at least kMinOnLevel.
inline constexpr float kOffLevel = 0.0f;
inline constexpr float kMinOnLevel = 1.0f;
inline constexpr float kFullLevel = 100.0f;

// High_End_Trim and Low_End_Trim of a dimmable light, and the fade by which it follows a change of either. A trim that
// was never written limits nothing.
class LightTrims {
 public:
  float GetHighEnd() const { return highEnd_.value_or(kFullLevel); }
  float GetLowEnd() const { return lowEnd_.value_or(kMinOnLevel); }
  uint32_t GetFadeTime() const { return fadeMilliseconds_; }
  void SetHighEnd(float level) { highEnd_ = level; }
  void SetLowEnd(float level) { lowEnd_ = level; }
  void SetFadeTime(uint32_t milliseconds) { fadeMilliseconds_ = milliseconds; }

  bool AreCrossed() const { return GetLowEnd() > GetHighEnd(); }
  // Off stays off. Crossed trims limit nothing.
  float Clamp(float level) const;

  void StartFade(float from);
  void StopFade() { fadeFrom_.reset(); }
  void AdvanceFade(uint64_t milliseconds);
  // How far the fade to `target` has come; the target itself without one.
  float FadeToward(float target) const;

 private:
  std::optional<float> highEnd_;
  std::optional<float> lowEnd_;
  uint32_t fadeMilliseconds_ = 0;
  std::optional<float> fadeFrom_;
  uint64_t elapsedMilliseconds_ = 0;
};

}  // namespace QVRBACnetStack
