/*
 * Declares a reference to a property or to one of its elements, held as two primitives that the
 * schema reads and writes.
 */
#pragma once

#include <optional>
#include "stack/encoding/codec/BACnetConstructed.h"
#include "stack/encoding/codec/OptionalMembers.h"
#include "stack/encoding/primitives/BACnetPrimitiveUINT.h"
#include "stack/enums/IdentifierEnums.h"

namespace QVRBACnetStack {

// A property of an object that the context names, or one element of it.
class BACnetPropertyReference : public Constructed<BACnetPropertyReference> {
 public:
  static const Schema kSchema;

  BACnetPropertyReference() = default;
  // Explicit, because the default index would otherwise let a bare PropertyId convert silently
  // into a reference.
  explicit BACnetPropertyReference(PropertyId property, std::optional<uint32_t> arrayIndex = {});

  bool SetPropertyReference(PropertyId property, std::optional<uint32_t> arrayIndex = {});
  PropertyId GetPropertyIdentifier() const { return propertyIdentifier_.Get(); }
  // Empty means that no index was given, which differs from index 0.
  std::optional<uint32_t> GetPropertyArrayIndex() const { return ValueIfPresent(propertyArrayIndex_); }

 private:
  BACnetPropertyIdentifier propertyIdentifier_;
  BACnetPrimitiveUINT propertyArrayIndex_;
};

}  // namespace QVRBACnetStack
