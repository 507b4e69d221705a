#pragma once

#include "stack/objects/scheduling/CalendarEntryRecord.h"
#include "stack/types/time/BACnetSpecialEvent.h"

namespace QVRBACnetStack {

class CalendarDateListLookup;

// One element of Exception_Schedule: a special event that has passed a Schedule's checks.
class ScheduleExceptionEntry {
 public:
  // What the array grows by: every day, at the lowest priority, without time values.
  ScheduleExceptionEntry();

  // A refusal is recorded, and changes nothing.
  bool FromSpecialEvent(const BACnetSpecialEvent& event, BACnetStackErrorContainer& error);
  // The event as it was written; null when memory runs out.
  std::unique_ptr<BACnetSpecialEvent> BuildSpecialEvent() const;

  bool CoversDate(const LocalDate& date, const CalendarDateListLookup& calendars) const;
  uint32_t GetEventPriority() const { return event_.GetEventPriority(); }
  const BACnetSequenceOf<BACnetTimeValue>& GetTimeValues() const { return event_.GetTimeValues(); }

 private:
  BACnetSpecialEvent event_;
  CalendarEntryRecord days_;  // unless the event names a Calendar
};

}  // namespace QVRBACnetStack
