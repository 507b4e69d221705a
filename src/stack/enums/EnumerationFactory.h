#pragma once

#include "stack/encoding/ObjectType.h"
#include "stack/encoding/PropertyId.h"

namespace QVRBACnetStack {

// Whether a property holds an enumeration of its own in an object type, so that a null from
// BACnetPrimitiveENUM::EnumerationFactory for it means that memory ran out.
bool HoldsEnumeration(ObjectType objectType, PropertyId property);

}  // namespace QVRBACnetStack
