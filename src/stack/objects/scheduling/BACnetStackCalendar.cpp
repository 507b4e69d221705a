/*
 * Keeps a Calendar's list of dates and derives from it whether a given day is covered. A write is
 * checked entry by entry and replaces the list only as a whole. Reads work out the present value
 * afresh from the device's local date, while the tick stores it and reports a change, so an edit
 * of the list is reported at the next tick that has a date. Other objects' date checks come in
 * through the lookup at the end, which asks the same question of the Calendar with a given
 * instance.
 */
#include "stack/objects/scheduling/BACnetStackCalendar.h"

#include <algorithm>

#include "stack/database/BACnetDBDevice.h"
#include "stack/encoding/primitives/BACnetPrimitiveBOOL.h"
#include "stack/objects/BACnetStackObjectHelpers.h"
#include "stack/objects/RemoveListEntries.h"
#include "stack/objects/scheduling/CalendarEntryRecord.h"
#include "stack/types/AssignWhole.h"

namespace QVRBACnetStack {
namespace {

// Unlike a Schedule, a Calendar takes no range that leaves out its years.
bool IsEndpoint(const BACnetPrimitiveDATE& date) {
  // A date that leaves out just its year, such as 25 December of any year, is neither specific nor
  // fully unspecified, and fails.
  return !date.HasOutOfRangeOctets() && date.IsSpecificOrFullyUnspecified();
}

bool CheckEntry(const BACnetCalendarEntry* entry, unsigned position, BACnetStackErrorContainer& error) {
  using Choice = BACnetCalendarEntry::Choice;
  // The null test must come first, as everything below reads the entry. Positions in these
  // messages count from 0.
  if (!entry || entry->GetChoice() == Choice::none) {
    return Error(error, ErrorClass::property, ErrorCode::invalidDataType,
                 "BACnetStackCalendar::SetProperty - Date_List element [%u] is not a BACnetCalendarEntry", position);
  }
  const BACnetDateRange& range = entry->GetDateRange();
  // The endpoints are looked at only when the entry is a range; for the other choices they carry
  // no meaning.
  if (entry->GetChoice() == Choice::dateRange &&
      !(IsEndpoint(range.GetStartDate()) && IsEndpoint(range.GetEndDate()))) {
    return Error(error, ErrorClass::property, ErrorCode::valueOutOfRange,
                 "BACnetStackCalendar::SetProperty - Date_List element [%u] has a DateRange endpoint that is neither "
                 "unspecified nor a specific date",
                 position);
  }
  if (entry->GetChoice() == Choice::weekNDay && !entry->GetWeekNDay().IsWellFormed()) {
    return Error(error, ErrorClass::property, ErrorCode::valueOutOfRange,
                 "BACnetStackCalendar::SetProperty - Date_List element [%u] has a malformed BACnetWeekNDay", position);
  }
  return true;
}

}  // namespace

// One matching entry is enough, and an empty list covers no day. An entry that cannot be turned
// into a record matches nothing and does not stop the search.
bool BACnetStackCalendar::CoversDate(const LocalDate& date) const {
  return std::ranges::any_of(dateList_, [&](const BACnetCalendarEntry& entry) {
    const auto record = CalendarEntryRecord::From(entry);
    return record && record->Matches(date);
  });
}

PropertyResult BACnetStackCalendar::ReadGenerated(const ObjectContext& context, const PropertyRead& read) {
  const ReportingScope scope{"BACnetStackCalendar", "GetProperty", __FILE__};  // the Date_List read's lines
  // Tested before the array index, so that an indexed read of some other property is declined, not
  // refused.
  if (read.property != PropertyId::dateList && read.property != PropertyId::presentValue) {
    return PropertyResult::declined;
  }
  if (read.arrayIndex) return read.Refuse(ErrorCode::propertyIsNotAnArray);
  return read.property == PropertyId::dateList ? ReadDateList(read) : ReadPresentValue(context, read);
}

// An array index has been refused by the caller, so this read is for the entire list. Each entry
// is cloned, and the answer shares nothing with the stored list.
PropertyResult BACnetStackCalendar::ReadDateList(const PropertyRead& read) const {
  return BACnetStackObjectHelpers::ReadArray(read, dateList_.size(), [&](size_t position) {
    auto copy = dateList_[position].Clone();
    if (!copy) {
      Error(read.error, ErrorClass::resources, ErrorCode::other,
            "BACnetStackCalendar::GetProperty - out of memory building Date_List entry [%u]", unsigned(position));
    }
    return copy;
  });
}

PropertyResult BACnetStackCalendar::ReadPresentValue(const ObjectContext& context, const PropertyRead& read) const {
  // With a local date the answer is right even between ticks, for example just after the list was
  // written. Without one it falls back on the value of the last tick, or false if there is none.
  // Nothing is stored here, so a read never hides a change from the tick.
  const std::optional<LocalDate> today = context.device.GetLocalDate(context.callbacks);
  const bool covered = today ? CoversDate(*today) : presentValue_.value_or(false);
  if (read.value.Emplace<BACnetPrimitiveBOOL>(covered)) return PropertyResult::served;
  return Error(read.error, ErrorClass::resources, ErrorCode::other);
}

PropertyResult BACnetStackCalendar::WriteGenerated(const ObjectContext&, const PropertyWrite& write) {
  const ReportingScope scope{"BACnetStackCalendar", "SetProperty", __FILE__};  // the checks of each entry too
  if (write.property != PropertyId::dateList) return PropertyResult::declined;
  if (write.arrayIndex) return write.Refuse(ErrorCode::propertyIsNotAnArray);

  // The new list is built aside. If the third of three entries is bad, the error names element [2]
  // and the old list stays whole. An empty value passes through the loop and empties the list.
  std::vector<BACnetCalendarEntry> entries;
  for (unsigned position = 0; position < write.value.GetSize(); ++position) {
    const auto* entry = write.value.GetAs<BACnetCalendarEntry>(position);
    if (!CheckEntry(entry, position, write.error)) return PropertyResult::failed;
    if (!AppendWhole(entries, *entry)) {
      return Error(write.error, ErrorClass::resources, ErrorCode::noSpaceToWriteProperty,
                   "BACnetStackCalendar::SetProperty - out of memory copying Date_List element [%u]", position);
    }
  }
  dateList_ = std::move(entries);
  return PropertyResult::served;
}

PropertyResult BACnetStackCalendar::RemoveListElements(const ObjectContext&, const PropertyWrite& elements) {
  const ReportingScope scope{"BACnetStackCalendar", "RemoveProperty", __FILE__};
  if (elements.property != PropertyId::dateList) return PropertyResult::declined;
  const PropertyResult result = RemoveListEntries(elements, dateList_);
  // Only an element that was not found gets this extra line. The error counts elements from 1 and
  // the log from 0, so a first failed element 1 is logged as [0].
  if (result.IsFailed() && elements.error.GetErrorCode() == ErrorCode::listElementNotFound) {
    Log().Error("RemoveListElement: requested element [%u] is not in the Date_List",
                elements.error.GetFirstFailedElementNumber() - 1);
  }
  return result;
}

void BACnetStackCalendar::Tick(const ObjectContext& context, DeviceTick& tick) {
  const std::optional<LocalDate>& today = tick.GetLocalDate();
  // Without a date the stored value stays as it is and nothing is reported.
  if (!today) return;
  const bool covered = CoversDate(*today);
  // The exchange stores the new value and yields the old one for the comparison. An empty optional
  // differs from both true and false, so the first value found is reported even when it is false.
  if (std::exchange(presentValue_, covered) != covered) context.Report(PropertyId::presentValue);
}

// The Calendar is looked up at each call, so no pointer to it is held in between. An instance with
// no Calendar matches no date.
bool BACnetStackCalendarMapLookup::MatchesDate(uint32_t calendarInstance, const LocalDate& date) const {
  const auto* calendar = device_.FindState<BACnetStackCalendar>(calendarInstance);
  return calendar && calendar->CoversDate(date);
}

}  // namespace QVRBACnetStack
