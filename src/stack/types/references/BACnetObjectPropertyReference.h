#pragma once

#include "stack/encoding/codec/BACnetConstructed.h"
#include "stack/encoding/codec/OptionalMembers.h"
#include "stack/encoding/primitives/BACnetPrimitiveObjectIdentifier.h"
#include "stack/encoding/primitives/BACnetPrimitiveUINT.h"
#include "stack/enums/IdentifierEnums.h"

namespace QVRBACnetStack {

// A property of an object in the same device, or one element of it.
class BACnetObjectPropertyReference : public Constructed<BACnetObjectPropertyReference> {
 public:
  static const Schema kSchema;

  BACnetObjectPropertyReference() = default;
  BACnetObjectPropertyReference(BACnetObjectIdentifier object, PropertyId property,
                                std::optional<uint32_t> arrayIndex = {}) {
    SetObjectPropertyReference(object, property, arrayIndex);
  }

  bool SetObjectPropertyReference(BACnetObjectIdentifier object, PropertyId property,
                                  std::optional<uint32_t> arrayIndex = {});

  BACnetObjectIdentifier GetObjectIdentifier() const { return objectIdentifier_.GetValue(); }
  PropertyId GetPropertyIdentifier() const { return propertyIdentifier_.Get(); }
  bool HasPropertyArrayIndex() const { return propertyArrayIndex_.IsValid(); }
  std::optional<uint32_t> GetPropertyArrayIndex() const { return ValueIfPresent(propertyArrayIndex_); }

 private:
  BACnetPrimitiveObjectIdentifier objectIdentifier_;
  BACnetPropertyIdentifier propertyIdentifier_;
  BACnetPrimitiveUINT propertyArrayIndex_;
};

}  // namespace QVRBACnetStack
