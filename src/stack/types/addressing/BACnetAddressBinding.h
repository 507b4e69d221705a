#pragma once

#include "stack/encoding/primitives/BACnetPrimitiveObjectIdentifier.h"
#include "stack/types/addressing/BACnetAddress.h"

namespace QVRBACnetStack {

// A device and the address at which it is reached.
class BACnetAddressBinding : public Constructed<BACnetAddressBinding> {
 public:
  static const Schema kSchema;

  BACnetAddressBinding() = default;
  // An address that memory cannot hold leaves the copy reset and invalid.
  BACnetAddressBinding(const BACnetAddressBinding& other) : Constructed() { *this = other; }
  BACnetAddressBinding& operator=(const BACnetAddressBinding& other);
  BACnetAddressBinding(BACnetAddressBinding&&) = default;
  BACnetAddressBinding& operator=(BACnetAddressBinding&&) = default;
  BACnetAddressBinding(uint32_t deviceInstance, uint16_t networkNumber, Octets macAddress);

  // A refusal leaves the value invalid.
  bool SetAddressBinding(uint32_t deviceInstance, uint16_t networkNumber, Octets macAddress);

  BACnetObjectIdentifier GetDeviceIdentifier() const { return deviceIdentifier_.GetValue(); }
  const BACnetAddress& GetDeviceAddress() const { return deviceAddress_; }

 private:
  BACnetPrimitiveObjectIdentifier deviceIdentifier_;
  BACnetAddress deviceAddress_;
};

}  // namespace QVRBACnetStack
