#pragma once

#include "stack/encoding/codec/BACnetConstructed.h"
#include "stack/encoding/primitives/BACnetPrimitiveOctSTRING.h"
#include "stack/encoding/primitives/BACnetPrimitiveUINT.h"

namespace QVRBACnetStack {

// A network number, 0 for the local network, and a MAC address on it, empty for a broadcast.
class BACnetAddress : public Constructed<BACnetAddress> {
 public:
  static const Schema kSchema;
  static constexpr size_t kMaxMacAddressLength = 255;

  BACnetAddress() = default;
  // A MAC address that memory cannot hold leaves the copy reset and invalid.
  BACnetAddress(const BACnetAddress& other) : Constructed() { *this = other; }
  BACnetAddress& operator=(const BACnetAddress& other);
  BACnetAddress(BACnetAddress&&) = default;
  BACnetAddress& operator=(BACnetAddress&&) = default;
  BACnetAddress(uint16_t networkNumber, Octets macAddress);

  bool SetAddress(uint16_t networkNumber, Octets macAddress);

  uint16_t GetNetworkNumber() const { return static_cast<uint16_t>(networkNumber_.GetValue()); }
  Octets GetMacAddress() const { return macAddress_.GetValue(); }
  size_t GetMacAddressLength() const { return macAddress_.GetLength(); }

 private:
  BACnetPrimitiveUINT networkNumber_;
  BACnetPrimitiveOctSTRING macAddress_;
};

}  // namespace QVRBACnetStack
