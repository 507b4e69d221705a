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

 private:
  BACnetPrimitiveObjectIdentifier objectIdentifier_;
  BACnetPropertyIdentifier propertyIdentifier_;
  BACnetPrimitiveUINT propertyArrayIndex_;
  Owned<BACnetAbstractSyntaxType> value_;
  BACnetPrimitiveUINT priority_;
};

}  // namespace QVRBACnetStack
