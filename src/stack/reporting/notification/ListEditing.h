#pragma once

#include <algorithm>
#include <vector>

#include "stack/objects/BACnetStackObjectHelpers.h"
#include "stack/objects/RemoveListEntries.h"
#include "stack/types/AssignWhole.h"

// Reading, replacing and shortening the lists of recipients. A refusal leaves the list as it was.
namespace QVRBACnetStack::ListEditing {

inline constexpr size_t kMaxRecipients = 32;

// How the log speaks of one list.
struct Names {
  const char* list;
  const char* possessive;
  const char* element;
  // Whether a copy that memory cannot hold is told with the element's name and position, or as "Out of memory".
  bool namesCopyFailure = true;
};

template <class Entry>
PropertyResult Read(const PropertyRead& read, const std::vector<Entry>& entries, const char* elementName,
                    const LogSite& site = {}) {
  // One line for an element that cannot be copied or appended, which the array rule leaves to its caller.
  size_t reached = 0;
  const PropertyResult result = BACnetStackObjectHelpers::ReadArray(
      read, entries.size(),
      [&](size_t position) -> std::unique_ptr<BACnetObjectBase> { return entries[reached = position].Clone(); },
      BACnetStackObjectHelpers::CopyFailure::leftToCaller);
  if (result.IsFailed() && read.error.GetKind() == OutcomeKind::abort) {
    site.Error("error occurred when inserting %s offset=[%zu] to result value", elementName, reached);
  }
  return result;
}

template <class Entry>
PropertyResult Replace(const PropertyWrite& write, std::vector<Entry>& entries, const Names& names,
                       const LogSite& site = {}) {
  // Octets that were never decoded would pass for an empty list.
  if (!write.value.GetEncodedBuffer().IsEmpty()) return write.Refuse(ErrorCode::invalidDataType);

  std::vector<Entry> written;
  for (size_t position = 0; position < write.value.GetSize(); ++position) {
    const Entry* entry = write.value.GetAs<Entry>(position);
    if (!entry) return write.Refuse(ErrorCode::invalidDataType);
    if (AppendWhole(written, *entry)) continue;
    if (!names.namesCopyFailure) {
      return Error({write.error, site}, ErrorClass::resources, ErrorCode::noSpaceToWriteProperty, "Out of memory");
    }
    return Error({write.error, site}, ErrorClass::resources, ErrorCode::noSpaceToWriteProperty,
                 "out of memory cloning %s offset=[%zu]", names.element, position);
  }
  if (written.size() > std::max(kMaxRecipients, entries.size())) {
    return Error({write.error, site}, ErrorClass::resources, ErrorCode::noSpaceToAddListElement,
                 "%s write would exceed the maximum of %zu entries", names.list, kMaxRecipients);
  }
  entries = std::move(written);
  return PropertyResult::served;
}

template <class Entry>
PropertyResult Remove(const PropertyWrite& request, std::vector<Entry>& entries, const Names& names,
                      const LogSite& site = {}) {
  const PropertyResult result = RemoveListEntries(request, entries);
  if (result.IsServed()) return result;
  if (!request.error.HasFirstFailedElementNumber()) return site.Error("Out of memory");

  const uint32_t position = request.error.GetFirstFailedElementNumber() - 1;
  if (request.error.GetErrorCode() == ErrorCode::listElementNotFound) {
    return site.Error("RemoveListElement: requested element[%u] is not present in %s", position, names.list);
  }
  return site.Error("RemoveListElement: requested element[%u] datatype=[%u] does not match %s element datatype",
                    position, static_cast<unsigned>(request.value.GetDatatypeAt(position)), names.possessive);
}

}  // namespace QVRBACnetStack::ListEditing
