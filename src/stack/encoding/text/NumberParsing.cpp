#include "stack/encoding/text/NumberParsing.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <type_traits>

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

// A type that reads every number too small for Number, so that such a number becomes 0 or the nearest subnormal.
template <class Number>
using Wider = std::conditional_t<std::is_same_v<Number, float>, double, long double>;

template <class Number>
std::optional<Number> ReadFloatingPoint(std::string_view text) {
  if (text == "nan") return std::numeric_limits<Number>::quiet_NaN();
  if (text == "inf") return std::numeric_limits<Number>::infinity();
  if (text == "-inf") return -std::numeric_limits<Number>::infinity();
  // Other spellings of those three read as well, and are not wanted.
  std::optional<Number> number = ReadWhole<Number>(text);
  if (!number) {
    const std::optional<Wider<Number>> wide = ReadWhole<Wider<Number>>(text);
    if (wide && std::fabs(*wide) < 1) number = static_cast<Number>(*wide);
  }
  return number && std::isfinite(*number) ? number : std::nullopt;
}

}  // namespace

std::optional<uint32_t> StringToUInt32(std::string_view text) { return ReadWhole<uint32_t>(text); }
std::optional<int32_t> StringToInt32(std::string_view text) { return ReadWhole<int32_t>(text); }
std::optional<float> StringToFloat(std::string_view text) { return ReadFloatingPoint<float>(text); }
std::optional<double> StringToDouble(std::string_view text) { return ReadFloatingPoint<double>(text); }

}  // namespace QVRBACnetStack
