#pragma once

#include <string_view>

#include "stack/encoding/codec/BACnetConstructed.h"
#include "stack/encoding/codec/OptionalMembers.h"
#include "stack/encoding/primitives/BACnetPrimitiveObjectIdentifier.h"
#include "stack/encoding/primitives/BACnetPrimitiveUINT.h"
#include "stack/enums/IdentifierEnums.h"

namespace QVRBACnetStack {

// A property of an object, or one element of it, in a given device or else in the device that holds the reference.
class BACnetDeviceObjectPropertyReference : public Constructed<BACnetDeviceObjectPropertyReference> {
 public:
  static const Schema kSchema;

  BACnetDeviceObjectPropertyReference() = default;
  BACnetDeviceObjectPropertyReference(ObjectType objectType, uint32_t objectInstance, PropertyId property,
                                      std::optional<uint32_t> arrayIndex = {},
                                      std::optional<uint32_t> deviceInstance = {});
  // From "objType,objInst,propId[,arrayIndex]" in decimal, without a device; null for any other text.
  static std::unique_ptr<BACnetDeviceObjectPropertyReference> CreateFromCompactString(std::string_view text);

  // A refusal changes nothing.
  bool SetDeviceObjectPropertyReference(ObjectType objectType, uint32_t objectInstance, PropertyId property,
                                        std::optional<uint32_t> arrayIndex = {},
                                        std::optional<uint32_t> deviceInstance = {});
  bool SetDeviceIdentifier(uint32_t instance);
  // Follows a device that was renumbered. False when the reference does not name that device.
  bool UpdateDeviceInstance(uint32_t oldInstance, uint32_t newInstance);

  BACnetObjectIdentifier GetObjectIdentifier() const { return objectIdentifier_.GetValue(); }
  PropertyId GetPropertyIdentifier() const { return propertyIdentifier_.Get(); }
  bool HasPropertyArrayIndex() const { return propertyArrayIndex_.IsValid(); }
  std::optional<uint32_t> GetPropertyArrayIndex() const { return ValueIfPresent(propertyArrayIndex_); }
  bool HasDeviceIdentifier() const { return deviceIdentifier_.IsValid(); }
  BACnetObjectIdentifier GetDeviceIdentifier() const { return deviceIdentifier_.GetValue(); }

  // False for a device identifier that names no Device, which Decode lets through.
  bool MeetsValueConstraints() const override;

 private:
  BACnetPrimitiveObjectIdentifier objectIdentifier_;
  BACnetPropertyIdentifier propertyIdentifier_;
  BACnetPrimitiveUINT propertyArrayIndex_;
  BACnetPrimitiveObjectIdentifier deviceIdentifier_;
};

}  // namespace QVRBACnetStack
