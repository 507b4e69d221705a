#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace QVRBACnetStack {

// Numbers as text, whatever the locale.

inline std::string Int32ToString(int32_t value) { return std::to_string(value); }
inline std::string UInt8ToString(uint8_t value) { return std::to_string(value); }
inline std::string UInt16ToString(uint16_t value) { return std::to_string(value); }
inline std::string UInt32ToString(uint32_t value) { return std::to_string(value); }
inline std::string UInt64ToString(uint64_t value) { return std::to_string(value); }
// Padded on the left up to `width`.
std::string UInt32ToPaddedString(uint32_t value, size_t width, char fill);

// As %g with the fewest digits, six at least, that read back as the same value; or "nan", "inf", "-inf".
std::string FloatToString(float value);
std::string DoubleToString(double value);
// Appends ".0" to such a text when it would otherwise read as an integer.
std::string WithDecimalPoint(std::string text);

}  // namespace QVRBACnetStack
