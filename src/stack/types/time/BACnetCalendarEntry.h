#pragma once

#include "stack/types/time/BACnetDateRange.h"
#include "stack/types/time/BACnetWeekNDay.h"

namespace QVRBACnetStack {

// The days that one entry of a calendar, or the period of a special event, stands for.
class BACnetCalendarEntry : public Constructed<BACnetCalendarEntry> {
 public:
  static const Schema kSchema;

  BACnetCalendarEntry() = default;
  // A week-and-day that memory cannot hold leaves the copy reset and invalid.
  BACnetCalendarEntry(const BACnetCalendarEntry& other) : Constructed() { *this = other; }
  BACnetCalendarEntry& operator=(const BACnetCalendarEntry& other);
  BACnetCalendarEntry(BACnetCalendarEntry&&) = default;
  BACnetCalendarEntry& operator=(BACnetCalendarEntry&&) = default;

  // The arms by their tag numbers.
  enum class Choice : uint8_t { date, dateRange, weekNDay, none = 255 };

  // Each chooses its arm and leaves the other arms as they were. An invalid date or range is chosen too, and makes the
  // entry invalid.
  bool SetDate(BACnetPrimitiveDATE date);
  bool SetDateRange(BACnetDateRange dateRange);
  // An octet outside its range changes nothing.
  bool SetWeekNDay(uint8_t month, uint8_t weekOfMonth, uint8_t dayOfWeek);

  Choice GetChoice() const { return Choice{choice_}; }
  // Whatever the choice: only the chosen arm counts.
  const BACnetPrimitiveDATE& GetDate() const { return date_; }
  const BACnetDateRange& GetDateRange() const { return dateRange_; }
  const BACnetWeekNDay& GetWeekNDay() const { return weekNDay_; }

 private:
  BACnetPrimitiveDATE date_;
  BACnetDateRange dateRange_;
  BACnetWeekNDay weekNDay_;
  uint8_t choice_ = static_cast<uint8_t>(Choice::none);
};

}  // namespace QVRBACnetStack
