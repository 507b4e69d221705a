// The datatype by which a decoder must read a property value that it meets in a message.

#pragma once

#include <optional>

#include "stack/encoding/Datatype.h"
#include "stack/encoding/ObjectType.h"
#include "stack/encoding/Octets.h"
#include "stack/encoding/PropertyId.h"

namespace QVRBACnetStack {

// For a value that a device reports. Datatype::proprietary for a proprietary object type or property, and
// Datatype::none for a standard object type that cannot have the property.
Datatype GetDatatype(ObjectType objectType, PropertyId property, std::optional<uint32_t> arrayIndex);

// False for the datatypes whose values are primitives, or of no fixed shape.
bool IsConstructedDatatype(Datatype datatype);

// For a value that is written, or added to or removed from a list, where the value's first tag has a say as well.
// `value` starts after the opening tag. A context-tagged value of a proprietary property is Datatype::unknownApdu
// when `acceptProprietary` is set and is refused otherwise. Empty for a refusal, or when there is no sound first tag.
std::optional<Datatype> GetPropertyValueDatatype(Octets value, ObjectType objectType, PropertyId property,
                                                 std::optional<uint32_t> arrayIndex, bool acceptProprietary);

}  // namespace QVRBACnetStack
