#pragma once

#include "stack/encoding/codec/BACnetConstructed.h"
#include "stack/encoding/codec/Owned.h"
#include "stack/encoding/containers/BACnetAbstractSyntaxType.h"
#include "stack/encoding/primitives/BACnetPrimitiveObjectIdentifier.h"
#include "stack/encoding/primitives/BACnetPrimitiveUINT.h"
#include "stack/enums/IdentifierEnums.h"

namespace QVRBACnetStack {

// A value for a property of an object in a named device. The value is decoded by its own tags.
class BACnetDeviceObjectPropertyValue : public Constructed<BACnetDeviceObjectPropertyValue> {
 public:
  static const Schema kSchema;

  BACnetDeviceObjectPropertyValue() = default;
  // A value that memory cannot hold leaves the copy reset and invalid.
  BACnetDeviceObjectPropertyValue(const BACnetDeviceObjectPropertyValue& other) : Constructed() { *this = other; }
  BACnetDeviceObjectPropertyValue& operator=(const BACnetDeviceObjectPropertyValue& other);
  BACnetDeviceObjectPropertyValue(BACnetDeviceObjectPropertyValue&&) = default;
  BACnetDeviceObjectPropertyValue& operator=(BACnetDeviceObjectPropertyValue&&) = default;

  // Null when there is none.
  const BACnetAbstractSyntaxType* GetValue() const { return value_.get(); }

 private:
  BACnetPrimitiveObjectIdentifier deviceIdentifier_;
  BACnetPrimitiveObjectIdentifier objectIdentifier_;
  BACnetPropertyIdentifier propertyIdentifier_;
  BACnetPrimitiveUINT propertyArrayIndex_;
  Owned<BACnetAbstractSyntaxType> value_;
};

}  // namespace QVRBACnetStack
