#pragma once

#include <optional>

#include "stack/encoding/codec/BACnetConstructed.h"
#include "stack/encoding/primitives/BACnetPrimitiveObjectIdentifier.h"

namespace QVRBACnetStack {

// An object, in a given device or else in the device that holds the reference.
class BACnetDeviceObjectReference : public Constructed<BACnetDeviceObjectReference> {
 public:
  static const Schema kSchema;

  BACnetDeviceObjectReference() = default;
  BACnetDeviceObjectReference(std::optional<uint32_t> deviceInstance, ObjectType objectType, uint32_t objectInstance);

  // A refusal changes nothing.
  bool SetDeviceObjectReference(std::optional<uint32_t> deviceInstance, ObjectType objectType, uint32_t objectInstance);
  bool SetDeviceIdentifier(uint32_t instance);
  // Follows a device that was renumbered. False when the reference does not name that device.
  bool UpdateDeviceInstance(uint32_t oldInstance, uint32_t newInstance);

  bool HasDeviceIdentifier() const { return deviceIdentifier_.IsValid(); }
  BACnetObjectIdentifier GetDeviceIdentifier() const { return deviceIdentifier_.GetValue(); }
  BACnetObjectIdentifier GetObjectIdentifier() const { return objectIdentifier_.GetValue(); }

  // False for a device identifier that names no Device, which Decode lets through.
  bool MeetsValueConstraints() const override;

 private:
  BACnetPrimitiveObjectIdentifier deviceIdentifier_;
  BACnetPrimitiveObjectIdentifier objectIdentifier_;
};

}  // namespace QVRBACnetStack
