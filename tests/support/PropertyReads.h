#pragma once

#include "stack/objects/PropertyAccess.h"
#include "support/Coding.h"

namespace QVRBACnetStack {

// What `source(read)` makes of a read: the value in hex, the Outcome of a failure, or "declined".
template <class Source>
std::string Answered(PropertyId property, std::optional<uint32_t> arrayIndex, Source source) {
  BACnetAbstractSyntaxType value;
  BACnetStackErrorContainer error;
  const PropertyResult result = source(PropertyRead{property, arrayIndex, value, error});
  if (result.IsDeclined()) return "declined";
  if (result.IsFailed()) return Outcome(error);
  if (!value.IsValid()) return "invalid";
  return value.GetMinimumMemoryCount() == 0 ? "" : Encoded(value);
}

}  // namespace QVRBACnetStack
