#include "stack/objects/scheduling/ScheduleExceptionEntry.h"

#include <algorithm>

#include "stack/objects/scheduling/BACnetStackCalendar.h"

namespace QVRBACnetStack {
namespace {

ErrorCode CheckPeriod(const BACnetSpecialEvent& event) {
  if (event.IsCalendarReference()) {
    const bool isCalendar = event.GetCalendarReference().GetObjectType() == ObjectType::calendar;
    return isCalendar ? ErrorCode::success : ErrorCode::valueOutOfRange;
  }
  if (event.GetCalendarEntry().GetChoice() == BACnetCalendarEntry::Choice::none) return ErrorCode::invalidDataType;
  const auto days = CalendarEntryRecord::From(event.GetCalendarEntry());
  return days && days->IsValid() ? ErrorCode::success : ErrorCode::valueOutOfRange;
}

ErrorCode CheckTimeValues(const BACnetSequenceOf<BACnetTimeValue>& timeValues) {
  for (auto entry = timeValues.begin(); entry != timeValues.end(); ++entry) {
    if (!entry->GetTime().IsValid() || !entry->HasSpecificTime()) return ErrorCode::valueOutOfRange;
    if (std::ranges::count(timeValues.begin(), entry, entry->TimeToHundredths(), &BACnetTimeValue::TimeToHundredths)) {
      return ErrorCode::duplicateEntry;
    }
  }
  return ErrorCode::success;
}

ErrorCode CheckEvent(const BACnetSpecialEvent& event) {
  if (const ErrorCode code = CheckPeriod(event); code != ErrorCode::success) return code;
  const uint32_t priority = event.GetEventPriority();
  if (priority < BACnetSpecialEvent::kHighestPriority || priority > BACnetSpecialEvent::kLowestPriority) {
    return ErrorCode::valueOutOfRange;
  }
  return CheckTimeValues(event.GetTimeValues());
}

// A copy for which memory ran out half way lacks time values.
std::unique_ptr<BACnetSpecialEvent> CopyWhole(const BACnetSpecialEvent& event) {
  auto copy = CloneOf(event);
  return copy && copy->GetTimeValues().IsValid() ? std::move(copy) : nullptr;
}

}  // namespace

ScheduleExceptionEntry::ScheduleExceptionEntry() {
  constexpr uint8_t kAny = BACnetPrimitiveDATE::kUnspecified;
  BACnetCalendarEntry everyDay;
  everyDay.SetDate({kAny, kAny, kAny, kAny});
  event_.SetCalendarEntry(everyDay);
  event_.SetEventPriority(BACnetSpecialEvent::kLowestPriority);
}

bool ScheduleExceptionEntry::FromSpecialEvent(const BACnetSpecialEvent& event, BACnetStackErrorContainer& error) {
  if (const ErrorCode code = CheckEvent(event); code != ErrorCode::success) {
    return Error(error, ErrorClass::property, code);
  }
  const auto copy = CopyWhole(event);
  if (!copy) return Error(error, ErrorClass::resources, ErrorCode::noSpaceToWriteProperty);
  event_ = std::move(*copy);
  days_ = CalendarEntryRecord::From(event_.GetCalendarEntry()).value_or(CalendarEntryRecord{});
  return true;
}

std::unique_ptr<BACnetSpecialEvent> ScheduleExceptionEntry::BuildSpecialEvent() const {
  if (auto copy = CopyWhole(event_)) return copy;
  return Log().Error("BACnetStackSchedule::BuildSpecialEvent - out of memory");
}

bool ScheduleExceptionEntry::CoversDate(const LocalDate& date, const CalendarDateListLookup& calendars) const {
  if (!event_.IsCalendarReference()) return days_.Matches(date);
  return calendars.MatchesDate(event_.GetCalendarReference().GetInstance(), date);
}

}  // namespace QVRBACnetStack
