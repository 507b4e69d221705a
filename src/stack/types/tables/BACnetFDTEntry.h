#pragma once

#include "stack/encoding/codec/BACnetConstructed.h"
#include "stack/encoding/primitives/BACnetPrimitiveOctSTRING.h"
#include "stack/encoding/primitives/BACnetPrimitiveUINT.h"

namespace QVRBACnetStack {

// One row of a BBMD's foreign device table, as it stood when the property was read. Its times are in seconds.
class BACnetFDTEntry : public Constructed<BACnetFDTEntry> {
 public:
  static const Schema kSchema;

  BACnetFDTEntry() = default;
  // An address that memory cannot hold leaves the copy reset and invalid.
  BACnetFDTEntry(const BACnetFDTEntry& other) : Constructed() { *this = other; }
  BACnetFDTEntry& operator=(const BACnetFDTEntry& other);
  BACnetFDTEntry(BACnetFDTEntry&&) = default;
  BACnetFDTEntry& operator=(BACnetFDTEntry&&) = default;
  // The address is an IPv4 or IPv6 address followed by its port; any other length leaves the entry invalid.
  BACnetFDTEntry(Octets address, uint16_t timeToLive, uint16_t remainingTimeToLive);

 private:
  bool SetIpAddress(Octets address);
  bool CheckAddressLength(FieldReader& reader);

  BACnetPrimitiveOctSTRING bacnetIpAddress_;
  BACnetPrimitiveUINT timeToLive_;
  BACnetPrimitiveUINT remainingTimeToLive_;
};

}  // namespace QVRBACnetStack
