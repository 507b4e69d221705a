// How the port states answer a read. When memory runs out they fail with resources, out-of-memory.

#pragma once

#include "stack/encoding/primitives/Primitives.h"
#include "stack/objects/PropertyAccess.h"

namespace QVRBACnetStack {

// "maxBvlcLengthAccepted", for a log line.
std::string NameOf(PropertyId property);

// Appends the value, which is null when it could not be made. `element` is its position in a list.
PropertyResult AnswerWith(const PropertyRead& read, std::unique_ptr<BACnetObjectBase> value,
                          std::optional<size_t> element = {}, const LogSite& site = {});

template <class T, class Argument>
PropertyResult AnswerAs(const PropertyRead& read, const Argument& argument, const LogSite& site = {}) {
  return AnswerWith(read, TryMake<T>(argument), {}, site);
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

}  // namespace QVRBACnetStack
