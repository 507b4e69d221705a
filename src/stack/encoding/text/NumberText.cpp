/*
 * Formats numbers as text that needs no locale and, for floating point, reads back as the same
 * value.
 */
#include "stack/encoding/text/NumberText.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace QVRBACnetStack {
namespace {

template <class Number>
std::string ToRoundTripText(Number value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";

  constexpr int kMinDigits = 6;
  char text[sizeof "-1.2345678901234567e-308"];
  // Tries one digit more each time until the text reads back equal. The float 0.1 stops at six
  // digits, 16777216 needs eight; max_digits10 is enough for any value and ends the loop.
  for (int digits = kMinDigits;; ++digits) {
    char* const end = std::to_chars(text, text + sizeof text, value, std::chars_format::general, digits).ptr;
    Number readBack = 0;
    std::from_chars(text, end, readBack);
    if (readBack == value || digits == std::numeric_limits<Number>::max_digits10) return {text, end};
  }
}

}  // namespace

std::string UInt32ToPaddedString(uint32_t value, size_t width, char fill) {
  const std::string digits = UInt32ToString(value);
  return digits.size() < width ? std::string(width - digits.size(), fill) + digits : digits;
}

std::string FloatToString(float value) { return ToRoundTripText(value); }

std::string DoubleToString(double value) { return ToRoundTripText(value); }

std::string WithDecimalPoint(std::string text) {
  // The letters spare "1e+20", "nan" and "inf"; "5" becomes "5.0".
  if (text.find_first_of(".eEnNiI") == std::string::npos) text += ".0";
  return text;
}

}  // namespace QVRBACnetStack
