#include "stack/types/time/BACnetCalendarEntry.h"

#include "stack/encoding/codec/Fields.h"

namespace QVRBACnetStack {

// BACnetCalendarEntry ::= CHOICE { date [0] Date, date-range [1] BACnetDateRange, weekNDay [2] BACnetWeekNDay }
constinit const Schema BACnetCalendarEntry::kSchema{
    .name = "BACnetCalendarEntry",
    .datatype = Datatype::calendarEntry,
    .encodeFailed = "Failed to encode the BACnetCalendarEntry choice",
    .rendersTags = false,
    .arms =
        {
            Context<&BACnetCalendarEntry::date_>(0, "Date", "Failed to decode date"),
            Context<&BACnetCalendarEntry::dateRange_>(1, "DateRange", "Failed to decode date-range"),
            Context<&BACnetCalendarEntry::weekNDay_>(2, "WeekNDay", "Failed to decode weekNDay"),
        },
    .badTag = {"Failed to decode the choice tag", RejectReason::other},
    .sizedByLargestArm = true,
    .unchosenIsUnequal = true,
};

bool BACnetCalendarEntry::SetDate(BACnetPrimitiveDATE date) {
  Reset();
  date_ = date;
  return Revalidate();
}

bool BACnetCalendarEntry::SetDateRange(BACnetDateRange dateRange) {
  Reset();
  dateRange_ = dateRange;
  return Revalidate();
}

bool BACnetCalendarEntry::SetWeekNDay(uint8_t month, uint8_t weekOfMonth, uint8_t dayOfWeek) {
  BACnetWeekNDay weekNDay;
  if (!weekNDay.SetValue(month, weekOfMonth, dayOfWeek)) return false;
  Reset();
  weekNDay_ = std::move(weekNDay);
  return MarkValid();
}

BACnetCalendarEntry::Choice BACnetCalendarEntry::GetChoice() const {
  const Field* arm = FindChosenArm(kSchema, *this);
  return arm ? Choice{arm->tag} : Choice::none;
}

}  // namespace QVRBACnetStack
