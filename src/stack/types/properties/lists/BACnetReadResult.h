#pragma once

#include <optional>
#include "stack/encoding/codec/OptionalMembers.h"
#include "stack/encoding/containers/BACnetAbstractSyntaxType.h"
#include "stack/encoding/primitives/BACnetPrimitiveUINT.h"
#include "stack/enums/IdentifierEnums.h"
#include "stack/types/BACnetError.h"

namespace QVRBACnetStack {

// The outcome of reading one property: its value, or the error that the read met.
class BACnetReadResult : public Constructed<BACnetReadResult> {
 public:
  static const Schema kSchema;

  BACnetReadResult() = default;
  BACnetReadResult(PropertyId property, const BACnetError& accessError, std::optional<uint32_t> arrayIndex = {});
  // A null value leaves the result invalid.
  BACnetReadResult(PropertyId property, std::unique_ptr<BACnetAbstractSyntaxType> value,
                   std::optional<uint32_t> arrayIndex = {});

  bool SetReadResult(PropertyId property, const BACnetError& accessError, std::optional<uint32_t> arrayIndex = {});
  bool SetReadResult(PropertyId property, std::unique_ptr<BACnetAbstractSyntaxType> value,
                     std::optional<uint32_t> arrayIndex = {});
  // Takes the place of an access error.
  bool SetPropertyValue(std::unique_ptr<BACnetAbstractSyntaxType> value);

  PropertyId GetPropertyIdentifier() const { return propertyIdentifier_.Get(); }
  std::optional<uint32_t> GetPropertyArrayIndex() const { return ValueIfPresent(propertyArrayIndex_); }
  bool HasPropertyValue() const { return propertyValue_.IsValid(); }
  // The one that the result does not carry is invalid.
  const BACnetAbstractSyntaxType& GetPropertyValue() const { return propertyValue_; }
  const BACnetError& GetPropertyAccessError() const { return propertyAccessError_; }

  // As Decode, but the value is read as the datatype that the property has in such an object, not by its own tags.
  size_t DecodeWithObjectType(Octets input, ObjectType objectType, BACnetStackErrorContainer& error);

 private:
  static const Schema kProperty;
  static const Schema kOutcome;

  bool RequireOutcome(FieldReader& reader);
  bool ReadTypedOutcome(FieldReader& reader, ObjectType objectType);
  bool SetProperty(PropertyId property, std::optional<uint32_t> arrayIndex);

  BACnetPropertyIdentifier propertyIdentifier_;
  BACnetPrimitiveUINT propertyArrayIndex_;
  BACnetAbstractSyntaxType propertyValue_;
  BACnetError propertyAccessError_;
};

}  // namespace QVRBACnetStack
