// What the schemas of the authorization types share.

#pragma once

#include "stack/encoding/codec/Fields.h"
#include "stack/encoding/codec/Reporter.h"

namespace QVRBACnetStack {

// An OPTIONAL field that is answered with invalid-tag when it is there but malformed, whatever was wrong inside it.
constexpr Field OptionalField(Field field) { return field.StrictlyOptional().Records(RejectReason::invalidTag); }
// The same, and a closing tag with the field's number where the field may begin is that field, malformed.
constexpr Field OptionalFieldAnyTag(Field field) { return OptionalField(field.StrictlyOptionalBeforeAnyTag()); }

// False, with `line` and invalid-tag unless a reason is set, when octets remain that do not begin with a tag.
inline bool CheckNextTagDecodes(const Schema& schema, FieldReader& reader, const char* line) {
  if (reader.IsAtEnd() || reader.PeekTag()) return true;
  return Reporter(schema, "Decode").Refuse(line, UnlessSet(RejectReason::invalidTag), reader.GetError());
}

}  // namespace QVRBACnetStack
