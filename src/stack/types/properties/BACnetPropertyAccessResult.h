#pragma once

#include <optional>

#include "stack/encoding/codec/OptionalMembers.h"
#include "stack/encoding/containers/BACnetAbstractSyntaxType.h"
#include "stack/encoding/primitives/BACnetPrimitiveObjectIdentifier.h"
#include "stack/encoding/primitives/BACnetPrimitiveUINT.h"
#include "stack/enums/IdentifierEnums.h"
#include "stack/types/BACnetError.h"

namespace QVRBACnetStack {

// The outcome of reading one property, of this device or another: its value, or an error.
class BACnetPropertyAccessResult : public Constructed<BACnetPropertyAccessResult> {
 public:
  static const Schema kSchema;

  BACnetPropertyAccessResult() = default;
  // A value that memory cannot hold leaves the copy reset and invalid.
  BACnetPropertyAccessResult(const BACnetPropertyAccessResult& other) : Constructed() { *this = other; }
  BACnetPropertyAccessResult& operator=(const BACnetPropertyAccessResult& other);
  BACnetPropertyAccessResult(BACnetPropertyAccessResult&&) = default;
  BACnetPropertyAccessResult& operator=(BACnetPropertyAccessResult&&) = default;

  // Counts both outcomes, whichever is held.
  size_t GetMinimumMemoryCount() const override;

  BACnetObjectIdentifier GetObjectIdentifier() const { return objectIdentifier_.GetValue(); }
  PropertyId GetPropertyIdentifier() const { return propertyIdentifier_.Get(); }
  std::optional<uint32_t> GetPropertyArrayIndex() const { return ValueIfPresent(propertyArrayIndex_); }
  std::optional<BACnetObjectIdentifier> GetDeviceIdentifier() const { return ValueIfPresent(deviceIdentifier_); }
  // A valid result has one of these two.
  const std::optional<BACnetAbstractSyntaxType>& GetPropertyValue() const { return propertyValue_; }
  const std::optional<BACnetError>& GetPropertyAccessError() const { return propertyAccessError_; }

 private:
  static const Schema kAccessResult;

  BACnetPrimitiveObjectIdentifier objectIdentifier_;
  BACnetPropertyIdentifier propertyIdentifier_;
  BACnetPrimitiveUINT propertyArrayIndex_;
  BACnetPrimitiveObjectIdentifier deviceIdentifier_;
  std::optional<BACnetAbstractSyntaxType> propertyValue_;
  std::optional<BACnetError> propertyAccessError_;
};

}  // namespace QVRBACnetStack
