#include "stack/objects/scheduling/CalendarEntryRecord.h"

#include "stack/types/time/BACnetCalendarEntry.h"
#include "stack/types/time/BACnetDateUtils.h"

namespace QVRBACnetStack {
namespace {

using Date = BACnetPrimitiveDATE;
using Day = CalendarEntryRecord::Day;

constexpr uint16_t kAnyYear = CalendarEntryRecord::kAnyYear;
constexpr uint8_t kAny = CalendarEntryRecord::kAny;
constexpr unsigned kLastYear = Date::kBaseYear + Date::kUnspecified - 1;
constexpr uint8_t kDecember = 12;
constexpr uint8_t kLongestMonth = 31;
constexpr int kDaysPerWeek = 7;

Day ToDay(const Date& date) {
  const uint16_t year = date.GetYear() == Date::kUnspecified ? kAnyYear : Date::kBaseYear + date.GetYear();
  return {year, date.GetMonth(), date.GetDay(), date.GetWeekday()};
}

bool IsOdd(uint8_t number) { return number % 2 != 0; }

bool MatchesMonth(uint8_t pattern, const LocalDate& date) {
  if (pattern == Date::kOddMonths) return IsOdd(date.month);
  if (pattern == Date::kEvenMonths) return !IsOdd(date.month);
  return pattern == kAny || pattern == date.month;
}

bool MatchesDay(uint8_t pattern, const LocalDate& date) {
  if (pattern == Date::kLastDayOfMonth) return date.day == BACnetDateUtils::LastDayOfMonth(date.month, date.year);
  if (pattern == Date::kOddDays) return IsOdd(date.day);
  if (pattern == Date::kEvenDays) return !IsOdd(date.day);
  return pattern == kAny || pattern == date.day;
}

bool MatchesDayOfWeek(uint8_t pattern, const LocalDate& date) { return pattern == kAny || pattern == date.weekday + 1; }

bool MatchesWeekOfMonth(uint8_t week, const LocalDate& date) {
  if (week == kAny) return true;
  if (week < BACnetWeekNDay::kLastSevenDays) return (date.day - 1) / kDaysPerWeek + 1 == week;
  if (week > BACnetWeekNDay::kMaxWeekOfMonth) return false;

  // These weeks are counted back from the end of the month.
  const int lastDay = BACnetDateUtils::LastDayOfMonth(date.month, date.year);
  const int weekEnd = lastDay - kDaysPerWeek * (week - BACnetWeekNDay::kLastSevenDays);
  return date.day > weekEnd - kDaysPerWeek && date.day <= weekEnd;
}

bool MatchesRange(const Day& start, const Day& end, const LocalDate& date) {
  const auto toNumber = [&](const Day& bound) {
    return BACnetDateUtils::DateToNumber(bound.year == kAnyYear ? date.year : bound.year, bound.month, bound.day);
  };
  const uint32_t today = BACnetDateUtils::DateToNumber(date.year, date.month, date.day);
  const bool hasBegun = start.IsOpen() || today >= toNumber(start);
  const bool lasts = end.IsOpen() || today <= toNumber(end);

  const bool recurs = !start.IsOpen() && !end.IsOpen() && start.year == kAnyYear && end.year == kAnyYear;
  const bool spansNewYear = recurs && toNumber(start) > toNumber(end);
  return spansNewYear ? hasBegun || lasts : hasBegun && lasts;
}

bool IsUpTo(uint8_t octet, uint8_t highest) { return octet >= 1 && octet <= highest; }
bool IsAnyOrUpTo(uint8_t octet, uint8_t highest) { return octet == kAny || IsUpTo(octet, highest); }

bool HasValidYearAndDayOfWeek(const Day& day) {
  return (day.year == kAnyYear || (day.year >= Date::kBaseYear && day.year <= kLastYear)) &&
         IsAnyOrUpTo(day.dayOfWeek, Date::kSunday);
}

bool IsPattern(const Day& day, uint8_t highestDay) {
  return HasValidYearAndDayOfWeek(day) && IsAnyOrUpTo(day.month, Date::kEvenMonths) && IsAnyOrUpTo(day.day, highestDay);
}

bool IsBound(const Day& day) {
  return day.IsOpen() ||
         (HasValidYearAndDayOfWeek(day) && IsUpTo(day.month, kDecember) && IsUpTo(day.day, kLongestMonth));
}

}  // namespace

std::optional<CalendarEntryRecord> CalendarEntryRecord::From(const BACnetCalendarEntry& entry) {
  switch (entry.GetChoice()) {
    case BACnetCalendarEntry::Choice::date:
      return CalendarEntryRecord{Kind::date, ToDay(entry.GetDate())};
    case BACnetCalendarEntry::Choice::dateRange: {
      const BACnetDateRange& range = entry.GetDateRange();
      return CalendarEntryRecord{Kind::dateRange, ToDay(range.GetStartDate()), ToDay(range.GetEndDate())};
    }
    case BACnetCalendarEntry::Choice::weekNDay: {
      const BACnetWeekNDay& days = entry.GetWeekNDay();
      if (!days.IsWellFormed()) return std::nullopt;
      return CalendarEntryRecord{Kind::weekNDay,
                                 {kAnyYear, days.GetMonth(), days.GetWeekOfMonth(), days.GetDayOfWeek()}};
    }
    default:
      return std::nullopt;
  }
}

bool CalendarEntryRecord::Matches(const LocalDate& date) const {
  if (kind == Kind::dateRange) return MatchesRange(start, end, date);
  if (!MatchesMonth(start.month, date) || !MatchesDayOfWeek(start.dayOfWeek, date)) return false;
  if (kind == Kind::weekNDay) return MatchesWeekOfMonth(start.day, date);
  return (start.year == kAnyYear || start.year == date.year) && MatchesDay(start.day, date);
}

bool CalendarEntryRecord::IsValid() const {
  if (kind == Kind::dateRange) return IsBound(start) && IsBound(end);
  return IsPattern(start, kind == Kind::weekNDay ? BACnetWeekNDay::kMaxWeekOfMonth : Date::kEvenDays);
}

}  // namespace QVRBACnetStack
