#include "stack/encoding/primitives/BACnetPrimitiveDATE.h"

#include <array>
#include <tuple>

#include "stack/encoding/rendering/RenderedText.h"
#include "stack/encoding/text/NumberText.h"

namespace QVRBACnetStack {
namespace {

using Date = BACnetPrimitiveDATE;

// From month 1, day 32 and weekday 1 on.
constexpr std::array kMonthNames = {"January, ",  "February, ", "March, ",      "April, ",      "May, ",
                                    "June, ",     "July, ",     "August, ",     "September, ",  "October, ",
                                    "November, ", "December, ", "Odd Months, ", "Even Months, "};
constexpr std::array kDayPatternNames = {"Last day of month, ", "Odd days of month, ", "Even days of month, "};
constexpr std::array kWeekdayNames = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};

std::string DescribeDay(uint8_t day) {
  if (day == Date::kUnspecified) return "Unspecified Day, ";
  return day < Date::kLastDayOfMonth ? UInt8ToString(day) + ", " : kDayPatternNames[day - Date::kLastDayOfMonth];
}

std::string DescribeRawOctet(uint8_t octet, unsigned base = 0) {
  return octet == Date::kUnspecified ? "*" : UInt32ToString(base + octet);
}

}  // namespace

BACnetPrimitiveDATE::BACnetPrimitiveDATE() : Cloneable(Datatype::date) {}

BACnetPrimitiveDATE::BACnetPrimitiveDATE(uint8_t yearsSince1900, uint8_t month, uint8_t day, uint8_t weekday)
    : BACnetPrimitiveDATE() {
  SetValue(yearsSince1900, month, day, weekday);
}

bool BACnetPrimitiveDATE::SetValue(uint8_t yearsSince1900, uint8_t month, uint8_t day, uint8_t weekday) {
  return SetFields({yearsSince1900, month, day, weekday});
}

bool BACnetPrimitiveDATE::AreInRange(const Fields& fields) const {
  const auto [year, month, day, weekday] = fields;
  return IsWithinOrUnspecified(month, 1, kEvenMonths) && IsWithinOrUnspecified(day, 1, kEvenDays) &&
         IsWithinOrUnspecified(weekday, 1, kSunday);
}

bool BACnetPrimitiveDATE::operator<(const BACnetPrimitiveDATE& other) const {
  return std::tuple(GetYear(), GetMonth(), GetDay()) < std::tuple(other.GetYear(), other.GetMonth(), other.GetDay());
}

bool BACnetPrimitiveDATE::IsPattern() const {
  return GetYear() == kUnspecified || IsWithinOrUnspecified(GetMonth(), kOddMonths, kEvenMonths) ||
         IsWithinOrUnspecified(GetDay(), kLastDayOfMonth, kEvenDays);
}

bool BACnetPrimitiveDATE::IsSpecificOrFullyUnspecified() const {
  return !IsPattern() || GetOctets() == Fields{kUnspecified, kUnspecified, kUnspecified, kUnspecified};
}

size_t BACnetPrimitiveDATE::Decode(Octets input, BACnetStackErrorContainer& error) {
  return DecodeFields(input, error, "Out-of-range date octets");
}

size_t BACnetPrimitiveDATE::Encode(MutableOctets output, BACnetStackErrorContainer& error) const {
  return EncodeFields(output, error, "Invalid primitive date object");
}

std::string BACnetPrimitiveDATE::GetValueString() const {
  return RenderedText([&]() -> std::string {
    const auto [year, month, day, weekday] = GetOctets();
    if (HasOutOfRangeOctets()) {
      return "Out of range: " + DescribeRawOctet(month) + "/" + DescribeRawOctet(day) + "/" +
             DescribeRawOctet(year, kBaseYear) + ", weekday " + DescribeRawOctet(weekday);
    }
    if (!IsWithinOrUnspecified(month, 1, kEvenMonths)) return "Invalid Month";
    if (!IsWithinOrUnspecified(day, 1, kEvenDays)) return "Invalid Day";
    if (!IsWithinOrUnspecified(weekday, 1, kSunday)) return "Invalid Day of Week";

    std::string text = month == kUnspecified ? "Unspecified Month, " : kMonthNames[month - 1];
    text += DescribeDay(day);
    text += year == kUnspecified ? "Unspecified Year, " : UInt32ToString(kBaseYear + year) + ", ";
    text += weekday == kUnspecified ? "Unspecified Day of Week" : kWeekdayNames[weekday - 1];
    return text;
  });
}

bool BACnetPrimitiveDATE::GetAttributes(RenderAttributes& attributes) const {
  return RenderedAttributes(attributes, [&](RenderAttributes& added) -> bool {
    added["year"] = UInt8ToString(GetYear());
    if (GetYear() != kUnspecified) added["yearFull"] = UInt32ToString(kBaseYear + GetYear());
    added["month"] = UInt8ToString(GetMonth());
    added["day"] = UInt8ToString(GetDay());
    added["weekday"] = UInt8ToString(GetWeekday());
    return BACnetPrimitiveCalendarBase::GetAttributes(added);
  });
}

}  // namespace QVRBACnetStack
