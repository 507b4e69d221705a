#pragma once

#include <optional>

#include "stack/encoding/containers/BACnetAbstractSyntaxType.h"
#include "stack/objects/ObjectContext.h"

namespace QVRBACnetStack {

// A whole property of one of the device's own objects, as a peer would read it. Empty when the read fails.
BACnetAbstractSyntaxType ReadOwnProperty(const ObjectContext& context, PropertyId property);

// Nothing unless the object has the property and it reads as a T.
template <class T>
std::optional<T> ReadOwnPropertyAs(const ObjectContext& context, PropertyId property) {
  const BACnetAbstractSyntaxType value = ReadOwnProperty(context, property);
  const T* typed = value.GetAs<T>();
  return typed ? std::optional<T>(*typed) : std::nullopt;
}

}  // namespace QVRBACnetStack
