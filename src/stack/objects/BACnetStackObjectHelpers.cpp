/*
 * Answers property reads that yield arrays or command history, and wraps single values for
 * storage. The array reads all pass through one ReadArray, which picks the positions, has the
 * caller's element maker build each value and appends them all or none. The variants differ only
 * in how they report a shortage of memory. The command history read supplies makers that put an
 * explicit placeholder where a slot has no time or source.
 */
#include "stack/objects/BACnetStackObjectHelpers.h"

#include "stack/objects/BACnetStackCommandHistory.h"

namespace QVRBACnetStack::BACnetStackObjectHelpers {

// The lines of the array rule itself, whichever object's read runs it: ReadArray is the body of GetArrayProperty.
using InArrayRule = ReportsAs<"QVRBACnetStack::BACnetStackObjectHelpers::GetArrayProperty">;

// A failure is told once, for the whole read, by the caller.
static bool AppendElement(BACnetAbstractSyntaxType& array, std::unique_ptr<BACnetObjectBase> element) {
  return element && array.InsertObjectAndTakeControl(std::move(element));
}

// Appends the elements from `first` up to `end`, or none of them; the position of the first that failed.
static std::optional<size_t> AppendElements(const PropertyRead& read, size_t first, size_t end,
                                            ElementMaker makeElement) {
  // The value may already hold elements from before this read, and a failure must take away only
  // those added here.
  const size_t sizeBefore = read.value.GetSize();
  for (size_t position = first; position < end; ++position) {
    if (AppendElement(read.value, makeElement(position))) continue;
    if (sizeBefore == 0) {
      read.value.Reset();
    } else {
      read.value.KeepObjectRange(0, sizeBefore);
    }
    return position;
  }
  // Also reached when the range is empty: the loop then appends nothing, and the value is still
  // marked valid, so an empty array reads as an empty answer.
  read.value.SetValid(true);
  return std::nullopt;
}

namespace {

std::unique_ptr<BACnetObjectBase> CopyOrUnspecified(const BACnetTimeStamp* time) {
  if (time) return time->Clone();
  // An array read needs an element for every slot, so an unknown time becomes a time stamp with an
  // unspecified date and time. A null here would count as a failed element.
  BACnetDateTime unspecified;
  unspecified.SetUnspecified();
  return TryMake<BACnetTimeStamp>(unspecified.GetDate(), unspecified.GetTime());
}

std::unique_ptr<BACnetObjectBase> CopyOrNone(const BACnetValueSource* source) {
  if (source) return source->Clone();
  BACnetValueSource none;
  none.SetNone();
  return none.Clone();
}

// Positions start at 0 and priorities at 1: position 0 is priority 1, position 15 is priority 16.
uint8_t PriorityAt(size_t position) { return static_cast<uint8_t>(position + kHighestCommandPriority); }

}  // namespace

PropertyResult ReadArray(const PropertyRead& read, size_t count, ElementMaker makeElement, ArrayFailureTeller tell) {
  // Index 0 must be dealt with before the subtraction below, which would wrap around for it.
  if (read.arrayIndex && *read.arrayIndex == 0) {
    if (read.value.Emplace<BACnetPrimitiveUINT>(static_cast<uint32_t>(count))) return PropertyResult::served;
    return tell(ArrayPart::size, 0);
  }
  if (read.arrayIndex && *read.arrayIndex > count) return read.Refuse(ErrorCode::invalidArrayIndex);
  // With 16 elements, index 3 gives the range from 2 up to 3, index 17 was refused above, and no
  // index gives 0 up to 16.
  const size_t first = read.arrayIndex ? *read.arrayIndex - 1 : 0;
  const std::optional<size_t> failed = AppendElements(read, first, read.arrayIndex ? first + 1 : count, makeElement);
  if (!failed) return PropertyResult::served;
  return tell(read.arrayIndex ? ArrayPart::indexedElement : ArrayPart::everyElement, *failed);
}

PropertyResult ReadArray(const PropertyRead& read, size_t count, ElementMaker makeElement, CopyFailure copyFailure) {
  return ReadArray(read, count, makeElement, [&](ArrayPart part, size_t) -> PropertyResult {
    if (part == ArrayPart::size) {
      read.isAnswerLost = true;
      return Abort(read.error, AbortReason::outOfResources);
    }
    // An error that the element maker has already set is kept, as it says more than the general
    // abort.
    if (copyFailure == CopyFailure::leftToCaller) {
      if (!read.error.IsSet()) read.error.SetAbort(AbortReason::outOfResources);
      return PropertyResult::failed;
    }
    return AbortUnlessSet({read.error, InArrayRule()}, AbortReason::outOfResources,
                          "failed to copy the %zu array elements (out of memory)", read.arrayIndex ? 1 : count);
  });
}

PropertyResult ReadNamedArray(const PropertyRead& read, const char* name, size_t count, ElementMaker makeElement,
                              LogSite site) {
  // The loop in AppendElements stops at the first failure, so this ends as the position that
  // failed. It stays 0 when the size itself could not be made.
  size_t reached = 0;
  const PropertyResult result =
      ReadArray(read, count, [&](size_t position) { return makeElement(reached = position); });
  // Only an abort is turned into the resources error. A served read and a refusal, such as one for
  // an index past the end, pass through unchanged.
  if (!result.IsFailed() || read.error.GetKind() != OutcomeKind::abort) return result;
  return Error({read.error, site}, ErrorClass::resources, ErrorCode::other,
               "error occurred when inserting %s offset=[%zu]", name, reached);
}

// With every slot relinquished the current priority is 0: the value source is then answered as
// none, while the last command time is taken from the latest write at any priority.
PropertyResult GetCommandHistoryProperty(const PropertyRead& read, const BACnetStackCommandHistory& history,
                                         uint8_t currentPriority) {
  switch (read.property) {
    case PropertyId::commandTimeArray:
      return ReadArray(read, kLowestCommandPriority,
                       [&](size_t slot) { return CopyOrUnspecified(history.GetCommandTime(PriorityAt(slot))); });
    case PropertyId::valueSourceArray:
      return ReadArray(read, kLowestCommandPriority,
                       [&](size_t slot) { return CopyOrNone(history.GetValueSource(PriorityAt(slot))); });
    case PropertyId::lastCommandTime:
      return read.AnswerWith(CopyOrUnspecified(history.GetLastCommandTime(currentPriority)));
    case PropertyId::valueSource:
      return read.AnswerWith(CopyOrNone(history.GetValueSource(currentPriority)));
    default:
      return PropertyResult::declined;
  }
}

// Takes ownership in every case, so a refused value is destroyed on return and the caller cannot
// try again with it.
std::unique_ptr<BACnetAbstractSyntaxType> MakeStoredValue(std::unique_ptr<BACnetObjectBase> value) {
  if (!value) return Log().Error("there is no value to store");
  if (!value->IsValid()) return Log().Error("refusing to store a value that is not valid");
  auto container = TryMake<BACnetAbstractSyntaxType>();
  if (!container || !container->InsertObjectAndTakeControl(std::move(value))) {
    return Log().Error("out of memory when creating a stored value");
  }
  return container;
}

}  // namespace QVRBACnetStack::BACnetStackObjectHelpers
