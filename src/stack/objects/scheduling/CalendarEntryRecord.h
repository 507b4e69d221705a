#pragma once

#include <optional>

#include "stack/objects/DeviceTick.h"

namespace QVRBACnetStack {

class BACnetCalendarEntry;

// A calendar entry as plain numbers, with the one rule by which Calendars and Schedules match dates (clause 12.9).
struct CalendarEntryRecord {
  static constexpr uint16_t kAnyYear = 0;
  static constexpr uint8_t kAny = 255;

  enum class Kind : uint8_t { date, dateRange, weekNDay };

  // The octets of a BACnet Date, with the year in full.
  struct Day {
    uint16_t year = kAnyYear;
    uint8_t month = kAny;
    uint8_t day = kAny;  // of a week-n-day, the week of the month
    uint8_t dayOfWeek = kAny;

    // As the end of a range: it sets no bound.
    bool IsOpen() const { return year == kAnyYear && month == kAny && day == kAny; }
  };

  // Nothing for an entry without an arm, and for a malformed week-n-day.
  static std::optional<CalendarEntryRecord> From(const BACnetCalendarEntry& entry);

  bool Matches(const LocalDate& date) const;
  // A range may leave out its years, and then recurs every year; it may hold no other wildcard.
  bool IsValid() const;

  Kind kind = Kind::date;
  Day start = {};
  Day end = {};  // of a range
};

}  // namespace QVRBACnetStack
