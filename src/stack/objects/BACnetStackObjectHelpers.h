// What the object types share: the array rule and the command history's properties.

#pragma once

#include <iterator>

#include "stack/encoding/FunctionRef.h"
#include "stack/objects/PropertyAccess.h"
#include "stack/types/logs/SequenceNumbers.h"

namespace QVRBACnetStack {

class BACnetStackCommandHistory;

namespace BACnetStackObjectHelpers {

// Makes the value of the element at a position from 0; null when it cannot. It is handed to the read alone, and
// takes no memory of its own.
using ElementMaker = FunctionRef<std::unique_ptr<BACnetObjectBase>(size_t position)>;

// Whether an element that cannot be copied is told by the array rule, or only recorded for a caller that tells it.
enum class CopyFailure { told, leftToCaller };

// What a read of an array could not make or append, for a caller that tells it in words of its own: the size (index
// 0), the one element that an index names, or the element at `position` of a read of every element.
enum class ArrayPart { size, indexedElement, everyElement };
using ArrayFailureTeller = FunctionRef<PropertyResult(ArrayPart part, size_t position)>;

// The rule for every BACnetARRAY (clause 12.1.5): index 0 reads the size, index n the n-th element, and no index all
// of them, as a list is read too. A failed read appends nothing.
PropertyResult ReadArray(const PropertyRead& read, size_t count, ElementMaker makeElement,
                         CopyFailure copyFailure = CopyFailure::told);
// The same; what memory ran out for is told by `tell`, whose answer is the read's.
PropertyResult ReadArray(const PropertyRead& read, size_t count, ElementMaker makeElement, ArrayFailureTeller tell);

// The same, but a lack of memory is the error resources/other, with a log line that names the property and reports
// under the caller: the object's property read.
PropertyResult ReadNamedArray(const PropertyRead& read, const char* name, size_t count, ElementMaker makeElement,
                              LogSite site = {});

// Of a container whose elements `makeValue` turns into owned values.
template <class Elements, class MakeValue, class Failure = CopyFailure>
PropertyResult GetArrayProperty(const PropertyRead& read, const Elements& elements, MakeValue makeValue,
                                Failure failure = CopyFailure::told) {
  // Positions only ascend, so a set or list is walked once.
  auto element = std::begin(elements);
  size_t reached = 0;
  return ReadArray(
      read, std::size(elements),
      [&](size_t position) -> std::unique_ptr<BACnetObjectBase> {
        std::advance(element, position - std::exchange(reached, position));
        return makeValue(*element);
      },
      failure);
}

// Of a container of BACnet values.
template <class Elements>
PropertyResult GetArrayProperty(const PropertyRead& read, const Elements& elements,
                                CopyFailure copyFailure = CopyFailure::told) {
  return GetArrayProperty(
      read, elements, [](const BACnetObjectBase& element) { return element.Clone(); }, copyFailure);
}

// Of a container of plain elements, each the argument of a new Value: GetArrayPropertyAs<BACnetPrimitiveUINT>(...).
template <class Value, class Elements, class Failure = CopyFailure>
PropertyResult GetArrayPropertyAs(const PropertyRead& read, const Elements& elements,
                                  Failure failure = CopyFailure::told) {
  return GetArrayProperty(
      read, elements, [](const auto& element) { return MakeAnswer<Value>(element); }, failure);
}

// Command_Time_Array, Last_Command_Time, Value_Source and Value_Source_Array; it declines any other property. The
// current priority is 0 when every slot is relinquished.
PropertyResult GetCommandHistoryProperty(const PropertyRead& read, const BACnetStackCommandHistory& history,
                                         uint8_t currentPriority);

// A container of that one value, for a device's stored values; null when the value is refused.
std::unique_ptr<BACnetAbstractSyntaxType> MakeStoredValue(std::unique_ptr<BACnetObjectBase> value);

}  // namespace BACnetStackObjectHelpers
}  // namespace QVRBACnetStack
