#pragma once

#include "stack/encoding/codec/BACnetConstructed.h"
#include "stack/encoding/codec/Owned.h"
#include "stack/encoding/containers/BACnetAbstractSyntaxType.h"
#include "stack/encoding/primitives/BACnetPrimitiveObjectIdentifier.h"
#include "stack/encoding/primitives/BACnetPrimitiveUINT.h"
#include "stack/enums/IdentifierEnums.h"

namespace QVRBACnetStack {

// A value for a property of a named object. The value is decoded by its own tags, not by the property's datatype.
class BACnetObjectPropertyValue : public Constructed<BACnetObjectPropertyValue> {
 public:
  static const Schema kSchema;

  BACnetObjectPropertyValue() = default;
  // A value that memory cannot hold leaves the copy reset and invalid.
  BACnetObjectPropertyValue(const BACnetObjectPropertyValue& other) : Constructed() { *this = other; }
  BACnetObjectPropertyValue& operator=(const BACnetObjectPropertyValue& other);
  BACnetObjectPropertyValue(BACnetObjectPropertyValue&&) = default;
  BACnetObjectPropertyValue& operator=(BACnetObjectPropertyValue&&) = default;

 private:
  BACnetPrimitiveObjectIdentifier objectIdentifier_;
  BACnetPropertyIdentifier propertyIdentifier_;
  BACnetPrimitiveUINT propertyArrayIndex_;
  Owned<BACnetAbstractSyntaxType> value_;
  BACnetPrimitiveUINT priority_;
};

}  // namespace QVRBACnetStack
