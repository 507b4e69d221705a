// Strict readers of decimal numbers, whatever the locale. The whole text must be the number; a leading "+" is allowed.

#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace QVRBACnetStack {

std::optional<uint32_t> StringToUInt32(std::string_view text);
std::optional<int32_t> StringToInt32(std::string_view text);
// Also "nan", "inf" and "-inf". A number too large for the type is refused; one too small for it reads as 0 or the
// nearest subnormal.
std::optional<float> StringToFloat(std::string_view text);
std::optional<double> StringToDouble(std::string_view text);

}  // namespace QVRBACnetStack
