#include "stack/encoding/text/NumberParsing.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace QVRBACnetStack {
namespace {

template <class Number>
std::optional<Number> ReadWhole(std::string_view text) {
  if (text.starts_with('+') && !text.starts_with("+-")) text.remove_prefix(1);
  Number number{};
  const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (failure != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return number;
}

template <class Number>
std::optional<Number> ReadFloatingPoint(std::string_view text) {
  if (text == "nan") return std::numeric_limits<Number>::quiet_NaN();
  if (text == "inf") return std::numeric_limits<Number>::infinity();
  if (text == "-inf") return -std::numeric_limits<Number>::infinity();
  // Other spellings of those three read as well, and are not wanted.
  const std::optional<Number> number = ReadWhole<Number>(text);
  return number && std::isfinite(*number) ? number : std::nullopt;
}

}  // namespace

std::optional<uint32_t> StringToUInt32(std::string_view text) { return ReadWhole<uint32_t>(text); }
std::optional<int32_t> StringToInt32(std::string_view text) { return ReadWhole<int32_t>(text); }
std::optional<float> StringToFloat(std::string_view text) { return ReadFloatingPoint<float>(text); }
std::optional<double> StringToDouble(std::string_view text) { return ReadFloatingPoint<double>(text); }

}  // namespace QVRBACnetStack
