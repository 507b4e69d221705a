// The Clone of a value that is an identifier and a list, made as its setters would build it.

#pragma once

#include "stack/encoding/containers/BACnetSequenceOf.h"
#include "stack/log/BACnetStackLog.h"

namespace QVRBACnetStack {

// Inserts a clone of each of `elements`, in order, into `copy` through `insert`. An element that cannot be cloned, or
// whose clone `insert` refuses, is told in the caller's words; the answer is then null and nothing of the copy is left.
template <class Owner, class Element>
std::unique_ptr<BACnetObjectBase> CloneElementsInto(std::unique_ptr<Owner> copy,
                                                    const BACnetSequenceOf<Element>& elements,
                                                    bool (Owner::*insert)(std::unique_ptr<Element>),
                                                    const char* notCloned, const char* notInserted,
                                                    const LogSite& site = {}) {
  for (const Element& element : elements) {
    std::unique_ptr<Element> clone = CloneOf(element);
    if (!clone) return site.Error("%s", notCloned);
    if (!((*copy).*insert)(std::move(clone))) return site.Error("%s", notInserted);
  }
  return copy;
}

}  // namespace QVRBACnetStack
