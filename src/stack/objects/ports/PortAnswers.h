// How the port states answer a read. When memory runs out they fail with resources, out-of-memory.

#pragma once

#include <vector>

#include "stack/encoding/FunctionRef.h"
#include "stack/encoding/primitives/Primitives.h"
#include "stack/objects/BACnetStackObjectHelpers.h"
#include "stack/objects/PropertyAccess.h"

namespace QVRBACnetStack {

// "maxBvlcLengthAccepted", for a log line.
LogText NameOf(PropertyId property);

// Appends the value, which is null when it could not be made. `element` is its position in a list.
PropertyResult AnswerWith(const PropertyRead& read, std::unique_ptr<BACnetObjectBase> value,
                          std::optional<size_t> element = {}, const LogSite& site = {});

template <class T, class Argument>
PropertyResult AnswerAs(const PropertyRead& read, const Argument& argument, const LogSite& site = {}) {
  return AnswerWith(read, MakeAnswer<T>(argument), {}, site);
}

// Tells what a read of an array could not make: "Out of memory building" the property's name and " array size",
// "[n]" for the element at index n, or " element=[position]" for one of every element.
PropertyResult TellArrayFailure(const PropertyRead& read, BACnetStackObjectHelpers::ArrayPart part, size_t position,
                                const LogSite& site);

// A BACnetARRAY whose elements are each a new T of an entry.
template <class T, class Elements>
PropertyResult AnswerArrayAs(const PropertyRead& read, const Elements& elements, const LogSite& site = {}) {
  return BACnetStackObjectHelpers::GetArrayPropertyAs<T>(
      read, elements, [&](BACnetStackObjectHelpers::ArrayPart part, size_t position) {
        return TellArrayFailure(read, part, position, site);
      });
}

// Copies of the elements; none at all are an empty list.
template <class Element>
PropertyResult AnswerList(const PropertyRead& read, const std::vector<Element>& elements, const LogSite& site = {}) {
  for (size_t position = 0; position < elements.size(); ++position) {
    if (AnswerWith(read, elements[position].Clone(), position, site).IsFailed()) return PropertyResult::failed;
  }
  read.value.SetValid(true);
  return PropertyResult::served;
}

// The answer to a peer's read of a list that is read far more often than it changes, and may hold thousands of
// elements, as the hub function's connections do: the octets of the whole list are kept from the first such read until
// `Forget`, so that a read costs one copy of them, not a copy and an encoding of every element. The stack's own reads,
// which look at the elements (those of a ReadRange), and a list too long for one buffer are answered element by
// element, by `fill`, which answers as AnswerList does.
class KeptListAnswer {
 public:
  // Held for the call alone, so that handing it over takes no memory.
  using Fill = FunctionRef<PropertyResult(const PropertyRead&)>;

  void Forget();
  PropertyResult Answer(const PropertyRead& read, Fill fill, const LogSite& site = {});

 private:
  enum class State : uint8_t { none, kept, tooLong };

  void Keep(const BACnetAbstractSyntaxType& elements);

  State state_ = State::none;
  std::vector<uint8_t> octets_;
};

}  // namespace QVRBACnetStack
