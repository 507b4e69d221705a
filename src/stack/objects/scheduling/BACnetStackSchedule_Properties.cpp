// A Schedule's reads and writes. What is written is built apart, and takes its place only when all of it has passed.

#include "stack/encoding/primitives/BACnetPrimitiveUINT.h"
#include "stack/objects/BACnetStackObjectHelpers.h"
#include "stack/objects/scheduling/BACnetStackSchedule.h"

namespace QVRBACnetStack {
namespace {

using BACnetStackObjectHelpers::ReadArray;

// Null stands for a failed allocation, so callers can hand over the result of Clone or TryMake
// unchecked.
PropertyResult InsertOrAbort(const PropertyRead& read, std::unique_ptr<BACnetObjectBase> value) {
  if (!value) {
    return Abort(read.error, AbortReason::other,
                 "BACnetStackSchedule::GetProperty - out of memory building the property value");
  }
  if (read.value.InsertObjectAndTakeControl(std::move(value))) return PropertyResult::served;
  return Abort(read.error, AbortReason::other,
               "BACnetStackSchedule::GetProperty - the property value could not be inserted");
}

// Declined, not failed, when the schedule holds no value: no error is recorded for it.
PropertyResult AnswerIfPresent(const PropertyRead& read, const BACnetObjectBase* value) {
  return value ? InsertOrAbort(read, value->Clone()) : PropertyResult::declined;
}

// Passes an array's element on, and records the failure when it is null.
std::unique_ptr<BACnetObjectBase> CheckElement(const PropertyRead& read, std::unique_ptr<BACnetObjectBase> element,
                                               const char* name, size_t position) {
  if (element) return element;
  // A read of one element is reported by the index the reader asked for, a read of the whole array
  // by the zero-based offset reached.
  if (read.arrayIndex) {
    return Error(read.error, ErrorClass::resources, ErrorCode::other, "error inserting %s for arrayIndex=[%u]", name,
                 *read.arrayIndex);
  }
  return Error(read.error, ErrorClass::resources, ErrorCode::other, "error inserting %s offset=[%u]", name,
               unsigned(position));
}

Failed RefuseForLackOfSpace(const PropertyWrite& write) {
  return Error(write.error, ErrorClass::resources, ErrorCode::noSpaceToWriteProperty);
}

// Null, with the error recorded, unless exactly one value is written.
const BACnetObjectBase* GetOnlyValue(const PropertyWrite& write, const char* name) {
  // The object still belongs to the write, so callers clone what they want to keep.
  if (write.value.GetSize() == 1) return write.value.GetObjectAt(0);
  return Error(write.error, ErrorClass::property, ErrorCode::invalidDataType,
               "%s is one value but the write holds [%u] values", name, unsigned(write.value.GetSize()));
}

// Null, with the error recorded, unless the written element can stand in Weekly_Schedule.
const BACnetDailySchedule* GetWrittenDay(const PropertyWrite& write, size_t position) {
  // The order of the checks decides the error: a day that has both a repeated time and an
  // unspecific one is refused as duplicateEntry.
  const auto* day = write.value.GetAs<BACnetDailySchedule>(position);
  if (!day) return Error(write.error, ErrorClass::property, ErrorCode::invalidDataType);
  if (day->HasDuplicateTimes()) return Error(write.error, ErrorClass::property, ErrorCode::duplicateEntry);
  if (day->HasUnspecificTime()) return Error(write.error, ErrorClass::property, ErrorCode::valueOutOfRange);
  return day;
}

bool CopyDay(const BACnetDailySchedule& day, BACnetDailySchedule& copy) {
  // The copy counts only if the assignment ran through and the result is valid; callers treat
  // either failure as lack of space.
  return TryAllocate([&] { copy = day; }) && copy.IsValid();
}

bool TakeWrittenEvent(const PropertyWrite& write, size_t position, ScheduleExceptionEntry& entry) {
  const auto* event = write.value.GetAs<BACnetSpecialEvent>(position);
  if (!event) return Error(write.error, ErrorClass::property, ErrorCode::invalidDataType);
  // Only the type is checked here. The conversion judges the event's content and is given
  // write.error to record its own refusal.
  return entry.FromSpecialEvent(*event, write.error);
}

}  // namespace

PropertyResult BACnetStackSchedule::ReadGenerated(const ObjectContext&, const PropertyRead& read) {
  const ReportingScope scope{"BACnetStackSchedule", "GetProperty", __FILE__};
  switch (read.property) {
    case PropertyId::presentValue:
      return AnswerIfPresent(read, presentValue_.get());
    case PropertyId::scheduleDefault:
      return AnswerIfPresent(read, scheduleDefault_.get());
    case PropertyId::effectivePeriod:
      // The period is kept as two date numbers, so a BACnetDateRange is built for each read.
      return InsertOrAbort(read, GetEffectivePeriod().Clone());
    case PropertyId::priorityForWriting:
      return InsertOrAbort(read, TryMake<BACnetPrimitiveUINT>(GetPriorityForWriting()));
    case PropertyId::weeklySchedule:
      return ReadWeeklySchedule(read);
    case PropertyId::exceptionSchedule:
      return ReadExceptionSchedule(read);
    case PropertyId::listOfObjectPropertyReferences:
      return ReadReferences(read);
    default:
      // Only a peer's read is logged; other reads of a property not handled here are declined
      // silently.
      if (read.forPeer) {
        Log().Notice("propertyIdentifier=[%u] is not handled by this schedule memory object", unsigned(read.property));
      }
      return PropertyResult::declined;
  }
}

PropertyResult BACnetStackSchedule::ReadWeeklySchedule(const PropertyRead& read) const {
  // ReadArray is given the element count and a function that builds one element from its
  // zero-based position; position 0 is Monday.
  return ReadArray(read, kDaysPerWeek, [&](size_t position) {
    return CheckElement(read, weeklySchedule_[position].Clone(), "weeklySchedule day", position);
  });
}

PropertyResult BACnetStackSchedule::ReadExceptionSchedule(const PropertyRead& read) const {
  return ReadArray(read, exceptionSchedule_.size(), [&](size_t position) {
    // Exceptions are stored in their own form and turned back into a special event for the answer.
    return CheckElement(read, exceptionSchedule_[position].BuildSpecialEvent(), "exceptionSchedule entry", position);
  });
}

PropertyResult BACnetStackSchedule::ReadReferences(const PropertyRead& read) const {
  // This property is a list, not an array, so an index is refused before the shared array reader
  // could act on it.
  if (read.arrayIndex) return read.Refuse(ErrorCode::propertyIsNotAnArray);
  return ReadArray(read, GetReferences().size(), [&](size_t position) -> std::unique_ptr<BACnetObjectBase> {
    if (auto reference = BuildReference(position)) return reference;
    return Error(read.error, ErrorClass::resources, ErrorCode::other,
                 "error occurred when inserting listOfObjectPropertyReferences offset=[%u]", unsigned(position));
  });
}

PropertyResult BACnetStackSchedule::WriteGenerated(const ObjectContext& context, const PropertyWrite& write) {
  const ReportingScope scope{"BACnetStackSchedule", "SetProperty", __FILE__};
  switch (write.property) {
    case PropertyId::presentValue:
      // In service the value belongs to the evaluation in the tick, so a write is declined. Out of
      // service the tick leaves it alone and a write may set it.
      return context.IsOutOfService() ? WritePresentValue(context, write) : PropertyResult::declined;
    case PropertyId::scheduleDefault:
      return WriteScheduleDefault(write);
    case PropertyId::weeklySchedule:
      return write.arrayIndex ? WriteOneDay(write) : WriteWholeWeek(write);
    case PropertyId::exceptionSchedule:
      // A missing index must be tested first, as it means the whole array, while index 0 means the
      // array's size.
      if (!write.arrayIndex) return WriteAllExceptions(write);
      return write.arrayIndex == 0u ? ResizeExceptions(write) : WriteOneException(write);
    case PropertyId::effectivePeriod:
    case PropertyId::listOfObjectPropertyReferences:
    case PropertyId::priorityForWriting:
      // These are properties the schedule can read out but does not let a peer change, so they are
      // refused outright, whereas unknown ones below are declined.
      Log().Notice("propertyIdentifier=[%u] write is not supported by this schedule object", unsigned(write.property));
      return write.Refuse(ErrorCode::writeAccessDenied);
    default:
      return PropertyResult::declined;
  }
}

PropertyResult BACnetStackSchedule::WritePresentValue(const ObjectContext& context, const PropertyWrite& write) {
  const BACnetObjectBase* value = GetOnlyValue(write, "Present_Value");
  if (!value) return PropertyResult::failed;
  // Checked here although the setter checks it too: the peer gets invalidDataType, and a failure
  // of the setter below can then be reported as lack of resources.
  if (value->GetDatatype() > Datatype::objectIdentifier) return write.Refuse(ErrorCode::invalidDataType);

  // Must be worked out before the setter replaces the old value. A first value counts as a change.
  const bool changes = !presentValue_ || !presentValue_->IsEqual(*value);
  if (!SetPresentValueAndTakeControl(value->Clone())) return Abort(write.error, AbortReason::outOfResources);
  // Written at once, because RunSchedule returns early while the object is out of service and
  // would not pass the value on.
  if (changes) WriteToReferences(context, *value);
  return PropertyResult::served;
}

PropertyResult BACnetStackSchedule::WriteScheduleDefault(const PropertyWrite& write) {
  const BACnetObjectBase* value = GetOnlyValue(write, "Schedule_Default");
  if (!value) return PropertyResult::failed;
  if (value->GetDatatype() > Datatype::objectIdentifier) {
    return Error(write.error, ErrorClass::property, ErrorCode::invalidDataType,
                 "Schedule_Default is a primitive value but the write holds datatype=[%u]",
                 unsigned(value->GetDatatype()));
  }
  // The new default is only stored. The next evaluation that finds neither an exception nor a
  // weekly value picks it up.
  if (SetScheduleDefaultAndTakeControl(value->Clone())) return PropertyResult::served;
  return Error(write.error, ErrorClass::resources, ErrorCode::noSpaceToWriteProperty,
               "Schedule_Default write: out of memory copying the value");
}

PropertyResult BACnetStackSchedule::WriteWholeWeek(const PropertyWrite& write) {
  if (write.value.GetSize() != kDaysPerWeek) return write.Refuse(ErrorCode::invalidArraySize);
  // The new week is filled apart from the stored one: if the fifth day is refused, all seven old
  // days remain.
  std::array<BACnetDailySchedule, kDaysPerWeek> week;
  for (unsigned position = 0; position < kDaysPerWeek; ++position) {
    const BACnetDailySchedule* day = GetWrittenDay(write, position);
    if (!day) return PropertyResult::failed;
    if (!CopyDay(*day, week[position])) {
      Log().Error("Weekly_Schedule write: out of memory copying day [%u]", position);
      return RefuseForLackOfSpace(write);
    }
  }
  // Reached only after all seven days were checked and copied.
  weeklySchedule_ = std::move(week);
  return PropertyResult::served;
}

PropertyResult BACnetStackSchedule::WriteOneDay(const PropertyWrite& write) {
  const uint32_t index = *write.arrayIndex;
  // Index 0 addresses the array's size, which is fixed at seven days and so cannot be written.
  if (index == 0) return write.Refuse(ErrorCode::invalidArraySize);
  if (index > kDaysPerWeek) return write.Refuse(ErrorCode::invalidArrayIndex);
  // A write to one index carries just that element, so it sits at position 0 of the write
  // whichever day is meant.
  const BACnetDailySchedule* day = GetWrittenDay(write, 0);
  if (!day) return PropertyResult::failed;

  BACnetDailySchedule copy;
  if (!CopyDay(*day, copy)) {
    Log().Error("Weekly_Schedule[%u] write: out of memory copying the day", index);
    return RefuseForLackOfSpace(write);
  }
  // Array indexes start at 1: index 3 goes to position 2, Wednesday. The swap leaves the old day
  // in the local copy, which is destroyed on return.
  weeklySchedule_[index - 1].Swap(copy);
  return PropertyResult::served;
}

PropertyResult BACnetStackSchedule::WriteAllExceptions(const PropertyWrite& write) {
  const size_t count = write.value.GetSize();
  std::vector<ScheduleExceptionEntry> entries;
  // The limit is tested before the allocation, so an oversized count allocates nothing. A count of
  // 0 passes and empties the schedule.
  if (count > kMaxExceptions || !TryAllocate([&] { entries.resize(count); })) return RefuseForLackOfSpace(write);
  for (size_t position = 0; position < count; ++position) {
    if (!TakeWrittenEvent(write, position, entries[position])) return PropertyResult::failed;
  }
  // Replaces the old exceptions in one step, after the last event has been converted.
  exceptionSchedule_ = std::move(entries);
  return PropertyResult::served;
}

PropertyResult BACnetStackSchedule::WriteOneException(const PropertyWrite& write) {
  // WriteGenerated has sent index 0 to ResizeExceptions, so the subtraction below cannot wrap. An
  // index past the end is refused and does not extend the array: with 3 exceptions, index 4 is
  // invalid.
  if (*write.arrayIndex > exceptionSchedule_.size()) return write.Refuse(ErrorCode::invalidArrayIndex);
  return PropertyResult::From(TakeWrittenEvent(write, 0, exceptionSchedule_[*write.arrayIndex - 1]), write.error);
}

PropertyResult BACnetStackSchedule::ResizeExceptions(const PropertyWrite& write) {
  const auto* count = write.value.GetAs<BACnetPrimitiveUINT>();
  if (!count) return write.Refuse(ErrorCode::invalidDataType);
  // Shrinking drops exceptions from the end, and growing adds default-constructed ones. A count of
  // 255 is accepted, 256 is refused.
  if (count->GetValue() > kMaxExceptions || !TryAllocate([&] { exceptionSchedule_.resize(count->GetValue()); })) {
    return RefuseForLackOfSpace(write);
  }
  return PropertyResult::served;
}

}  // namespace QVRBACnetStack
