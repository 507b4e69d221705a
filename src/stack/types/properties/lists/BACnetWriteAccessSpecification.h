#pragma once

#include "stack/encoding/primitives/BACnetPrimitiveObjectIdentifier.h"
#include "stack/types/properties/lists/BACnetSequenceOfPropertyValue.h"

namespace QVRBACnetStack {

// One object of a WritePropertyMultiple request, with the values to write to it.
class BACnetWriteAccessSpecification : public Constructed<BACnetWriteAccessSpecification> {
 public:
  static const Schema kSchema;

  BACnetWriteAccessSpecification() = default;
  // Property values that memory cannot hold leave the copy reset and invalid.
  BACnetWriteAccessSpecification(const BACnetWriteAccessSpecification& other) : Constructed() { *this = other; }
  BACnetWriteAccessSpecification& operator=(const BACnetWriteAccessSpecification& other);
  BACnetWriteAccessSpecification(BACnetWriteAccessSpecification&&) = default;
  BACnetWriteAccessSpecification& operator=(BACnetWriteAccessSpecification&&) = default;
  // Invalid until a property value is inserted.
  BACnetWriteAccessSpecification(ObjectType type, uint32_t instance);

  bool InsertPropertyValueAndTakeControl(std::unique_ptr<BACnetPropertyValue> value);

  BACnetObjectIdentifier GetObjectIdentifier() const { return objectIdentifier_.GetValue(); }
  // A decoded list may be empty, and may hold values that are invalid because their property cannot take them.
  const BACnetSequenceOfPropertyValue& GetListOfProperties() const { return listOfProperties_; }
  size_t CountListedProperties() const { return listOfProperties_.GetSize(); }

 private:
  bool ReadProperties(FieldReader& reader);

  BACnetPrimitiveObjectIdentifier objectIdentifier_;
  BACnetSequenceOfPropertyValue listOfProperties_;
};

}  // namespace QVRBACnetStack
