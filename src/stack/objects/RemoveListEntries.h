#pragma once

#include <algorithm>
#include <vector>

#include "stack/objects/PropertyAccess.h"

namespace QVRBACnetStack {

// RemoveListElement on a list that the stack keeps (clause 15.2): each requested element takes the first entry that
// matches it and is still there. A refusal names the element in the error record, logs nothing and removes nothing.
template <class Entry>
PropertyResult RemoveListEntries(const PropertyWrite& elements, std::vector<Entry>& entries) {
  std::vector<Entry> kept;
  // A copy of an entry that memory could not hold whole may still be valid: only equal ones count.
  const auto isWhole = [](const Entry& copy, const Entry& entry) {
    return copy.IsValid() == entry.IsValid() && copy.IsEqual(entry);
  };
  if (!TryAllocate([&] { kept = entries; }) || !std::ranges::equal(kept, entries, isWhole)) {
    return Abort(elements.error, AbortReason::outOfResources);
  }

  for (uint32_t position = 0; position < elements.value.GetSize(); ++position) {
    const auto refuse = [&](ErrorClass errorClass, ErrorCode code) {
      elements.error.SetChangeListError(errorClass, code, position + 1);
      return PropertyResult::failed;
    };
    const Entry* element = elements.value.GetAs<Entry>(position);
    if (!element) return refuse(ErrorClass::property, ErrorCode::invalidDataType);
    const auto match = std::ranges::find_if(kept, [&](const Entry& entry) { return entry.MatchesListEntry(*element); });
    if (match == kept.end()) return refuse(ErrorClass::services, ErrorCode::listElementNotFound);
    kept.erase(match);
  }
  entries = std::move(kept);
  return PropertyResult::served;
}

}  // namespace QVRBACnetStack
