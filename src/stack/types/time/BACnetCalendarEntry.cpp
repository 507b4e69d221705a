/*
 * Holds a date, a date range or a week-and-day, and keeps in one octet which of them counts. The
 * schema ties that octet to context tags 0 to 2, so the enum values and the arm numbers have to
 * stay in step. A setter writes its arm, then the octet, then settles the validity; the getters do
 * not look at the octet, so a caller asks GetChoice first.
 */
#include "stack/types/time/BACnetCalendarEntry.h"

#include "stack/encoding/codec/Fields.h"
#include "stack/types/AssignWhole.h"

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
    .choiceOctet = ChoiceOctet<&BACnetCalendarEntry::choice_>,
};

bool BACnetCalendarEntry::SetDate(BACnetPrimitiveDATE date) {
  date_ = date;
  choice_ = static_cast<uint8_t>(Choice::date);
  return Revalidate();
}

bool BACnetCalendarEntry::SetDateRange(BACnetDateRange dateRange) {
  dateRange_ = dateRange;
  choice_ = static_cast<uint8_t>(Choice::dateRange);
  return Revalidate();
}

// Builds the value in a local first, so a refused octet leaves the old arm and the old choice
// standing.
bool BACnetCalendarEntry::SetWeekNDay(uint8_t month, uint8_t weekOfMonth, uint8_t dayOfWeek) {
  BACnetWeekNDay weekNDay;
  if (!weekNDay.SetValue(month, weekOfMonth, dayOfWeek)) return false;
  weekNDay_ = std::move(weekNDay);
  choice_ = static_cast<uint8_t>(Choice::weekNDay);
  return MarkValid();
}

BACnetCalendarEntry& BACnetCalendarEntry::operator=(const BACnetCalendarEntry& other) {
  // Copies all three arms, chosen or not, since the getters can read each of them.
  return AssignWhole(*this, other, [&] {
    Constructed::operator=(other);
    date_ = other.date_;
    dateRange_ = other.dateRange_;
    weekNDay_ = other.weekNDay_;
    choice_ = other.choice_;
  });
}

}  // namespace QVRBACnetStack
