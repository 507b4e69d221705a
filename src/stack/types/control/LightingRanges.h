#pragma once

#include <cstdint>

namespace QVRBACnetStack {

// The values that a parameter of a lighting or colour command may take, both bounds included.
template <class Number>
struct ParameterRange {
  Number least;
  Number most;

  // False for a NaN.
  constexpr bool Contains(Number value) const { return value >= least && value <= most; }
  // An optional field is absent, or within the range.
  template <class Primitive>
  bool Admits(const Primitive& field) const {
    return !field.IsValid() || Contains(field.GetValue());
  }
};

inline constexpr ParameterRange<float> kLightingLevels{0.0f, 100.0f};
inline constexpr ParameterRange<float> kLightingRampRates{0.1f, 100.0f};
inline constexpr ParameterRange<float> kLightingStepIncrements{0.1f, 100.0f};
// In milliseconds, up to a day.
inline constexpr ParameterRange<uint32_t> kFadeTimes{100, 86'400'000};
inline constexpr ParameterRange<float> kColorCoordinates{0.0f, 1.0f};
// In kelvin, for a step or for a second of a ramp.
inline constexpr ParameterRange<uint32_t> kColorTemperatureChanges{1, 30'000};

}  // namespace QVRBACnetStack
