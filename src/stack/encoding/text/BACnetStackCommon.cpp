/*
 * Writes numbers and octets in the forms that the API exchanges, and parses octet strings, bit
 * strings, dates and times from text. The parsers check the outer form first, then the payload,
 * and give up at the first fault. Dates and times share the helpers: TakeUntil eats the text piece
 * by piece, and ParseField or ParseYear turns a piece into one octet. Nothing is kept between
 * calls; results leave through the parameters, and a date or time that fails late may have filled
 * some of them already.
 */
#include "stack/encoding/text/BACnetStackCommon.h"

#include <charconv>
#include <cstdio>
#include <optional>

#include "stack/encoding/primitives/BACnetPrimitiveDATE.h"
#include "stack/encoding/primitives/BACnetPrimitiveTIME.h"
#include "stack/encoding/text/HexText.h"
#include "stack/log/BACnetStackLog.h"

namespace QVRBACnetStack {
namespace {

using Date = BACnetPrimitiveDATE;
using Time = BACnetPrimitiveTIME;

constexpr size_t kNotFound = std::string_view::npos;
constexpr uint8_t kUnspecified = Date::kUnspecified;

// Cuts off what stands before the first `separator`, and the separator too.
std::optional<std::string_view> TakeUntil(std::string_view& text, char separator) {
  const size_t position = text.find(separator);
  // Without the separator `text` stays whole, so the caller can still name the piece that is
  // missing.
  if (position == kNotFound) return std::nullopt;
  const std::string_view taken = text.substr(0, position);
  text.remove_prefix(position + 1);
  return taken;
}

// Reads an unsigned decimal that must fill the whole piece; from_chars takes no sign or space for
// an unsigned. The failure code goes unread because the length limits cover it: at least one digit
// rules out an empty piece, and at most four cannot overflow.
std::optional<unsigned> ParseDigits(std::string_view text, size_t minDigits, size_t maxDigits) {
  if (text.size() < minDigits || text.size() > maxDigits) return std::nullopt;
  unsigned value = 0;
  const char* const end = text.data() + text.size();
  if (std::from_chars(text.data(), end, value).ptr != end) return std::nullopt;
  return value;
}

// Accepts `lowest` to `highest`, and also kUnspecified, which lies outside the range and needs its
// own test. Three digits are allowed so that "255" fits; leading zeros pass, so "05" reads as 5.
// On failure `octet` is untouched and the caller logs.
bool ParseField(std::string_view text, unsigned lowest, unsigned highest, uint8_t& octet) {
  const std::optional<unsigned> value = ParseDigits(text, 1, 3);
  if (!value || (*value != kUnspecified && (*value < lowest || *value > highest))) return false;
  octet = static_cast<uint8_t>(*value);
  return true;
}

// The octet counts years from Date::kBaseYear. Three digits are the minimum because "255", for
// unspecified, is the only short value accepted; a two-digit year is refused.
bool ParseYear(std::string_view text, uint8_t& octet, const LogSite& site = {}) {
  const std::optional<unsigned> year = ParseDigits(text, 3, 4);
  if (!year) return site.Error("Year field is malformed");
  if (*year == kUnspecified) {
    octet = kUnspecified;
    return true;
  }
  // 2155 would be the octet that means "unspecified".
  if (*year < Date::kBaseYear || *year >= Date::kBaseYear + kUnspecified) return site.Error("Year is out of range");
  // With the base at 1900, 2024 becomes 124 and the last year, 2154, becomes 254, so the cast
  // loses nothing.
  octet = static_cast<uint8_t>(*year - Date::kBaseYear);
  return true;
}

}  // namespace

size_t BACnetStackCommon::ConvertUIntToByteArray(uint32_t value, MutableOctets output) {
  if (!output.data()) return Log().Error("buffer to store the byteArray does not exist");
  const size_t count = CountSignificantOctets(value);
  if (output.size() < count) return Log().Error("not enough room to store byteArray");
  // Only the first `count` octets are written; the rest of the buffer keeps its contents.
  WriteBigEndian(output.first(count), value);
  return count;
}

bool BACnetStackCommon::OctstringToString(Octets octets, std::string& text) {
  if (octets.empty()) return Log().Error("Octstring does not exist");
  text.assign(1, 'x');
  for (const uint8_t octet : octets) {
    // Room for two digits and the terminator that snprintf adds.
    char digits[sizeof "ff"];
    std::snprintf(digits, sizeof digits, "%02x", octet);
    text += digits;
  }
  return true;
}

// The "x" must be lower case, while the digits may be of either case. `count` is set only on
// success.
bool BACnetStackCommon::StringToOctstring(std::string_view text, MutableOctets output, size_t& count) {
  if (text.empty()) return Log().Error("Value is empty");
  if (output.empty()) return Log().Error("Buffer to store result does not exist");
  if (text[0] != 'x') return Log().Error("Value is not an octstring");

  const std::string_view payload = text.substr(1);
  const size_t length = payload.size() / 2;
  if (payload.size() % 2 != 0) return Log().Error("Octstring hex payload must have an even number of characters");
  if (length > output.size()) return Log().Error("Octstring is too large to store");
  // Odd length and lack of room are ruled out above, so a mismatch here means a character that is
  // no hex digit. A lone "x" passes with a count of 0, since 0 is then also the expected length.
  if (HexToOctets(payload, output) != length) return Log().Error("Failed to extract oct string");
  count = length;
  return true;
}

// The first character after the "b" becomes bits[0]: "b1011" gives true, false, true, true. Unlike
// an octet string, a lone "b" is refused.
bool BACnetStackCommon::StringToBitstring(std::string_view text, std::vector<bool>& bits, size_t capacity) {
  if (text.empty()) return Log().Error("Value is empty");
  if (capacity == 0) return Log().Error("Bitstring pointer is NULL or has no length");
  if (text[0] != 'b') return Log().Error("Value is not a bitstring");

  const std::string_view payload = text.substr(1);
  if (payload.size() > capacity) return Log().Error("Bitstring is too large to store");
  if (payload.empty()) return Log().Error("Bitstring has no payload after 'b'");
  if (const size_t index = payload.find_first_not_of("01"); index != kNotFound) {
    return Log().Error("Bitstring payload contains a non-binary character='[%c]' at index=[%zu]", payload[index],
                       index);
  }
  // The payload is fully checked by now, so refused text leaves `bits` alone. Growing the vector
  // may throw, which TryAllocate turns into a failure.
  if (!TryAllocate([&] { bits.resize(payload.size()); })) return Log().Error("Out of memory");
  for (size_t index = 0; index < payload.size(); ++index) bits[index] = payload[index] == '1';
  return true;
}

bool BACnetStackCommon::StringToDate(std::string_view text, uint8_t& year, uint8_t& month, uint8_t& day,
                                     uint8_t& weekday) {
  if (text.empty()) return Log().Error("Value is empty");
  if (text.find_first_not_of("0123456789- ()") != kNotFound) return false;

  // The four pieces are cut out before any is converted: "2024-05-17 (5)" yields "2024", "05",
  // "17" and "5". A fault in the punctuation therefore leaves the outputs unwritten.
  const auto yearText = TakeUntil(text, '-');
  if (!yearText) return Log().Error("Date is missing the year/month separator");
  const auto monthText = TakeUntil(text, '-');
  if (!monthText) return Log().Error("Date is missing the month/day separator");
  const auto dayText = TakeUntil(text, ' ');
  if (!dayText) return Log().Error("Date is missing the day/weekday separator");
  if (!text.starts_with('(')) {
    return Log().Error("Date is missing the weekday opening parenthesis directly after the space");
  }
  text.remove_prefix(1);
  const auto weekdayText = TakeUntil(text, ')');
  if (!weekdayText) return Log().Error("Date is missing the weekday closing parenthesis");
  if (!text.empty()) return Log().Error("Date has trailing characters after the weekday");

  // Each field is checked on its own; nothing compares the weekday with the date.
  if (!ParseYear(*yearText, year)) return false;
  if (!ParseField(*monthText, 1, Date::kEvenMonths, month))
    return Log().Error("Month field is malformed or out of range");
  if (!ParseField(*dayText, 1, Date::kEvenDays, day)) return Log().Error("Day field is malformed or out of range");
  if (!ParseField(*weekdayText, 1, Date::kSunday, weekday))
    return Log().Error("Weekday field is malformed or out of range");
  return true;
}

bool BACnetStackCommon::StringToTime(std::string_view text, uint8_t& hour, uint8_t& minute, uint8_t& second,
                                     uint8_t& hundredths) {
  if (text.empty()) return Log().Error("Value is empty");
  if (text.find_first_not_of("0123456789:.") != kNotFound) return false;

  const auto hourText = TakeUntil(text, ':');
  if (!hourText) return Log().Error("Time is missing the hour/minute separator");
  const auto minuteText = TakeUntil(text, ':');
  if (!minuteText) return Log().Error("Time is missing the minute/second separator");
  const auto secondText = TakeUntil(text, '.');
  if (!secondText) return Log().Error("Time is missing the second/hundredths separator");

  if (!ParseField(*hourText, 0, Time::kMaxHour, hour)) return Log().Error("Hour field is malformed or out of range");
  if (!ParseField(*minuteText, 0, Time::kMaxMinute, minute))
    return Log().Error("Minute field is malformed or out of range");
  if (!ParseField(*secondText, 0, Time::kMaxSecond, second))
    return Log().Error("Second field is malformed or out of range");
  // What is left after the "." is the hundredths, and a further "." makes the digits fail. It is a
  // count and not a decimal fraction: ".5" reads as 5 hundredths, ".50" as 50.
  if (!ParseField(text, 0, Time::kMaxHundredths, hundredths))
    return Log().Error("Hundredths field is malformed or out of range");
  return true;
}

}  // namespace QVRBACnetStack
