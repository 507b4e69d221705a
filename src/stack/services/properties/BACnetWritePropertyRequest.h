#pragma once

#include "stack/encoding/containers/BACnetAbstractSyntaxType.h"
#include "stack/services/BACnetConfirmedServiceRequest.h"
#include "stack/services/properties/NamesProperty.h"

namespace QVRBACnetStack {

// Writes one property (clause 15.9).
class BACnetWritePropertyRequest final
    : public ConfirmedRequest<BACnetWritePropertyRequest, ConfirmedService::writeProperty,
                              NamesProperty<BACnetConfirmedServiceRequest>> {
 public:
  static const Schema kSchema;

  BACnetWritePropertyRequest() = default;
  BACnetWritePropertyRequest(ObjectType type, uint32_t instance, PropertyId property,
                             const BACnetAbstractSyntaxType& value, std::optional<uint32_t> arrayIndex = {},
                             std::optional<uint8_t> priority = {});

  // The value is copied.
  bool SetWritePropertyRequest(ObjectType type, uint32_t instance, PropertyId property,
                               const BACnetAbstractSyntaxType& value, std::optional<uint32_t> arrayIndex = {},
                               std::optional<uint8_t> priority = {});
  const BACnetAbstractSyntaxType& GetPropertyValue() const { return value_; }
  // A decoded priority is not held to 1..16. One above 255 reads as 0, so that it cannot pass for a lower one.
  std::optional<uint8_t> GetPriority() const;

 private:
  bool SetPropertyValue(const BACnetAbstractSyntaxType& value);
  bool SetPriority(uint8_t priority);
  bool ReadValue(FieldReader& reader);

  BACnetAbstractSyntaxType value_;
  BACnetPrimitiveUINT priority_;
};

}  // namespace QVRBACnetStack
