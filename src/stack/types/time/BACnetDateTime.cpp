/*
 * Joins a date and a time, converts the pair to and from seconds since 1970, and compares it with
 * other moments. Both conversions count in local time and apply the UTC offset with opposite
 * signs, so they undo each other for whole seconds. Comparison with a time value turns that value
 * into a date-time first and then uses operator<. Patterns and leniently decoded octets are sorted
 * out before any such arithmetic.
 */
#include "stack/types/time/BACnetDateTime.h"

#include <chrono>

#include "stack/encoding/codec/Fields.h"

namespace QVRBACnetStack {
namespace {

namespace chrono = std::chrono;

constexpr uint8_t kUnspecified = BACnetPrimitiveCalendarBase::kUnspecified;
constexpr int kBaseYear = BACnetPrimitiveDATE::kBaseYear;
constexpr int64_t kSecondsPerMinute = 60;
// The year after the last one that a Date can hold.
constexpr chrono::sys_seconds kEndOfDates = chrono::sys_days(chrono::year(kBaseYear + kUnspecified) / 1 / 1);

}  // namespace

// BACnetDateTime ::= SEQUENCE { date Date, time Time }
constinit const Schema BACnetDateTime::kSchema{
    .name = "BACnetDateTime",
    .datatype = Datatype::dateTime,
    .invalid = "Invalid DateTime object",
    .fields = {
        Application<&BACnetDateTime::date_>("", "Failed to decode date", "Failed to encode date")
            .ApplicationOnly("BACnetDateTime date is not application-tagged"),
        Application<&BACnetDateTime::time_>("", "Failed to decode time", "Failed to encode time")
            .ApplicationOnly("BACnetDateTime time is not application-tagged"),
    }};

BACnetDateTime::BACnetDateTime(const BACnetPrimitiveDATE& date, const BACnetPrimitiveTIME& time) {
  if (!SetDateTime(date, time)) Log().Error("Failed to set datetime");
}

BACnetDateTime::BACnetDateTime(int64_t timeValue, int32_t utcOffset) {
  if (!DateTimeFromTimeT(timeValue, utcOffset)) Log().Error("Failed to set datetime");
}

bool BACnetDateTime::SetDateTime(const BACnetPrimitiveDATE& date, const BACnetPrimitiveTIME& time) {
  // Both are checked before either is written, so a failure cannot leave a new date beside an old
  // time.
  if (!date.IsValid() || !time.IsValid()) return false;
  date_ = date;
  time_ = time;
  return MarkValid();
}

bool BACnetDateTime::SetTime(const BACnetPrimitiveTIME& time) {
  // An invalid time is stored too; the date stays as it was.
  time_ = time;
  TagMembers();
  return time_.IsValid();
}

void BACnetDateTime::SetUnspecified() {
  // The result is a pattern, so ToTimeT gives nothing for it.
  SetDateTime({kUnspecified, kUnspecified, kUnspecified, kUnspecified},
              {kUnspecified, kUnspecified, kUnspecified, kUnspecified});
}

bool BACnetDateTime::DateTimeFromTimeT(int64_t timeValue, int32_t utcOffset) {
  // The offset goes to the other side of each comparison, where it cannot overflow.
  const int64_t offset = utcOffset * kSecondsPerMinute;
  // Local time before 1970 is refused: timeValue 0 with an offset of 300 minutes would be 19:00 on
  // 31 December 1969, and 0 < 18000 stops it.
  if (timeValue < offset) return Log().Error("Failed to get the timeinfo");
  if (timeValue >= kEndOfDates.time_since_epoch().count() + offset) {
    return Log().Error("the year is outside what a BACnet Date can hold");
  }

  // With timeValue 0 and an offset of -60, local is 3600, which is 01:00:00 on 1 January 1970. Its
  // ISO weekday is 4, Thursday, counted from 1 for Monday.
  const chrono::sys_seconds local{chrono::seconds(timeValue - offset)};
  const chrono::sys_days day = chrono::floor<chrono::days>(local);
  const chrono::year_month_day date(day);
  const chrono::hh_mm_ss time(local - day);
  return SetDateTime(BACnetPrimitiveDATE(static_cast<int>(date.year()) - kBaseYear, static_cast<unsigned>(date.month()),
                                         static_cast<unsigned>(date.day()), chrono::weekday(day).iso_encoding()),
                     BACnetPrimitiveTIME(time.hours().count(), time.minutes().count(), time.seconds().count(), 0));
}

std::optional<int64_t> BACnetDateTime::ToTimeT(int32_t utcOffset) const {
  // Must come before the arithmetic, which would take an unspecified octet for a real number.
  if (!IsValid() || IsOutOfRange() || IsPattern()) return std::nullopt;
  // A day beyond the month's end rolls over into the next month.
  const chrono::sys_days day = chrono::year(kBaseYear + date_.GetYear()) / date_.GetMonth() / date_.GetDay();
  const chrono::seconds local = day.time_since_epoch() + chrono::hours(time_.GetHour()) +
                                chrono::minutes(time_.GetMinute()) + chrono::seconds(time_.GetSecond());
  // Of the times before 1970 only the last second converts.
  if (local.count() < -1) {
    Log().Error("the datetime does not fit in a time_t");
    return std::nullopt;
  }
  // Turns local time back into UTC: 01:00:00 on 1 January 1970 with an offset of -60 gives 3600 -
  // 3600 = 0.
  return local.count() + utcOffset * kSecondsPerMinute;
}

bool BACnetDateTime::operator<(const BACnetDateTime& other) const {
  if (date_ < other.date_) return true;
  // The times decide only when neither date is before the other.
  return !(other.date_ < date_) && time_ < other.time_;
}

bool BACnetDateTime::AfterTime(int64_t timeValue, int32_t utcOffset) const {
  return IsLaterThan(timeValue, utcOffset).value_or(false);
}

bool BACnetDateTime::AtOrBeforeTime(int64_t timeValue, int32_t utcOffset) const {
  // The default is true because the answer is negated. A pattern is thus neither after nor at or
  // before, and one method is not the negation of the other.
  return !IsLaterThan(timeValue, utcOffset).value_or(true);
}

// Nothing when the two cannot be compared.
std::optional<bool> BACnetDateTime::IsLaterThan(int64_t timeValue, int32_t utcOffset, const LogSite& site) const {
  if (IsOutOfRange() || IsPattern()) return std::nullopt;
  BACnetDateTime other;
  if (!other.DateTimeFromTimeT(timeValue, utcOffset)) {
    site.Error("Failed to convert time_t to a datetime to check");
    return std::nullopt;
  }
  BACnetDateTime self = *this;
  // Unspecified hundredths would sort last and make 12:00:00 later than itself. They become 0 in a
  // copy, so this object keeps its wildcard.
  if (time_.GetHundredths() == kUnspecified)
    self.time_.SetValue(time_.GetHour(), time_.GetMinute(), time_.GetSecond(), 0);
  return other < self;
}

bool BACnetDateTime::IsPattern() const {
  // The hundredths are left out: they do not keep the value from naming one second.
  return date_.IsPattern() || time_.GetHour() == kUnspecified || time_.GetMinute() == kUnspecified ||
         time_.GetSecond() == kUnspecified;
}

}  // namespace QVRBACnetStack
