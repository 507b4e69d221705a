/*
 * Builds and copies a schedule exception made of a period, a list of time values and a priority.
 * The period is either a calendar entry or a reference to a calendar object, and no separate field
 * says which: the validity of the two members does, so setting one resets the other. The period
 * and priority setters end by working out the event's validity anew, which lets them be called in
 * either order. Time values have no part in that validity.
 */
#include "stack/types/time/BACnetSpecialEvent.h"

#include <algorithm>
#include "stack/encoding/codec/Fields.h"
#include "stack/types/AssignWhole.h"

namespace QVRBACnetStack {
namespace {

// The numbers run against the rank: 1 is the highest priority and 16 the lowest, both included.
bool IsEventPriority(uint32_t priority) {
  return priority >= BACnetSpecialEvent::kHighestPriority && priority <= BACnetSpecialEvent::kLowestPriority;
}

}  // namespace

// BACnetSpecialEvent ::= SEQUENCE {
//     period CHOICE { calendar-entry [0] BACnetCalendarEntry, calendar-reference [1] BACnetObjectIdentifier },
//     list-of-time-values [2] SEQUENCE OF BACnetTimeValue, event-priority [3] Unsigned (1..16) }
constinit const Schema BACnetSpecialEvent::kSchema{
    .name = "BACnetSpecialEvent",
    .datatype = Datatype::specialEvent,
    .noRoom = kSilent,
    .cloneFailed =
        "BACnetSpecialEvent::operator= - failed to clone/insert a TimeValue; leaving the previous list intact",
    .rendersTags = false,
    .fields = {
        FieldsOf(kPeriod, kSilent, "Failed to encode period"),
        Context<&BACnetSpecialEvent::listOfTimeValues_>(2, "TimeValue").LoggedAs("list-of-time-values").RenderItems(),
        Context<&BACnetSpecialEvent::eventPriority_>(3, "EventPriority").LoggedAs("event-priority"),
    }};

// Its size counts both periods, whichever is chosen.
constinit const Schema BACnetSpecialEvent::kPeriod{
    .name = "BACnetSpecialEvent",
    .rendersTags = false,
    .arms =
        {
            Context<&BACnetSpecialEvent::calendarEntry_>(0, "CalendarEntry", "Failed to decode calendar-entry"),
            Context<&BACnetSpecialEvent::calendarReference_>(1, "CalendarReference",
                                                             "Failed to decode calendar-reference"),
        },
    .badTag = {"Failed to decode the period tag", kRecordNothing},
    .unknownArm = "Invalid BACnetSpecialEvent period tag=[%u]",
    .sizedByEveryArm = true,
};

bool BACnetSpecialEvent::SetCalendarEntry(const BACnetCalendarEntry& entry) {
  // An entry that memory cannot hold leaves the event as it was.
  BACnetCalendarEntry copy(entry);
  // A copy that differs in validity from its source is the sign of failed memory. An entry that
  // was invalid to begin with passes this test, is stored, and makes the event invalid.
  if (copy.IsValid() != entry.IsValid()) return Log().Error("Out of memory");
  calendarEntry_ = std::move(copy);
  // Without this an earlier reference would stay valid, and IsCalendarReference would go on
  // answering true.
  calendarReference_.Reset();
  UpdateValidFlag();
  return calendarEntry_.IsValid();
}

bool BACnetSpecialEvent::SetCalendarReference(ObjectType type, uint32_t instance) {
  if (type != ObjectType::calendar) {
    Log().Error("BACnetSpecialEvent::SetCalendarReference - objectType=[%u] is not Calendar",
                static_cast<unsigned>(type));
    return MarkInvalid();
  }
  // The old calendar entry is reset only after the new reference has been accepted.
  if (!calendarReference_.SetValue(type, instance)) return MarkInvalid();
  calendarEntry_.Reset();
  UpdateValidFlag();
  return true;
}

bool BACnetSpecialEvent::SetEventPriority(uint32_t priority) {
  // A refusal returns before anything is written, so the earlier priority stands.
  if (!IsEventPriority(priority)) {
    return Log().Error("BACnetSpecialEvent::SetEventPriority - eventPriority=[%u] is outside the 1..16 domain",
                       priority);
  }
  eventPriority_.SetValue(priority);
  UpdateValidFlag();
  return true;
}

bool BACnetSpecialEvent::InsertTimeValueAndTakeControl(std::unique_ptr<BACnetTimeValue>&& timeValue) {
  if (!timeValue) return false;
  if (!timeValue->IsValid() || !timeValue->HasSpecificTime()) {
    return Log().Error(
        "BACnetSpecialEvent::InsertTimeValueAndTakeControl - the TimeValue is invalid or its time is not specific");
  }
  // Times are compared in hundredths, whatever the values: a second entry for 08:00:00.00 is
  // refused even if its value differs.
  if (std::ranges::count(listOfTimeValues_, timeValue->TimeToHundredths(), &BACnetTimeValue::TimeToHundredths) != 0) {
    return Log().Error("BACnetSpecialEvent::InsertTimeValueAndTakeControl - duplicate time within the same event");
  }
  // The validity is not worked out again, because an event may have no time values at all. The
  // pointer is handed over at this point, after every check.
  return listOfTimeValues_.InsertObjectAndTakeControl(std::move(timeValue));
}

void BACnetSpecialEvent::UpdateValidFlag() {
  TagMembers();
  // Both halves are needed: a period alone or a priority alone leaves the event invalid. The range
  // is tested here as well as in the setter, since a priority that was never set has not passed
  // through it.
  SetValid(HasRequiredFields(kPeriod, *this) && IsEventPriority(GetEventPriority()));
}

BACnetSpecialEvent& BACnetSpecialEvent::operator=(const BACnetSpecialEvent& other) {
  // Copies the unchosen period along with the chosen one, so the copy answers IsCalendarReference
  // as its source does.
  return AssignWhole(*this, other, [&] {
    Constructed::operator=(other);
    calendarEntry_ = other.calendarEntry_;
    calendarReference_ = other.calendarReference_;
    listOfTimeValues_ = other.listOfTimeValues_;
    eventPriority_ = other.eventPriority_;
  });
}

}  // namespace QVRBACnetStack
