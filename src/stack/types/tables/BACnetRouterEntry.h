#pragma once

#include <optional>
#include "stack/encoding/codec/BACnetConstructed.h"
#include "stack/encoding/primitives/BACnetPrimitiveENUM.h"
#include "stack/encoding/primitives/BACnetPrimitiveOctSTRING.h"
#include "stack/encoding/primitives/BACnetPrimitiveUINT.h"

namespace QVRBACnetStack {

// One row of a Network Port's Routing_Table, as it stood when the property was read.
class BACnetRouterEntry : public Constructed<BACnetRouterEntry> {
 public:
  static const Schema kSchema;

  BACnetRouterEntry() = default;
  // A MAC address that memory cannot hold leaves the copy reset and invalid.
  BACnetRouterEntry(const BACnetRouterEntry& other) : Constructed() { *this = other; }
  BACnetRouterEntry& operator=(const BACnetRouterEntry& other);
  BACnetRouterEntry(BACnetRouterEntry&&) = default;
  BACnetRouterEntry& operator=(BACnetRouterEntry&&) = default;
  // The longest destination address of an NPDU.
  static constexpr size_t kMaxMacAddressLength = 7;

  // Decoding keeps any other number of one octet too.
  enum class Status : uint8_t { available, busy, disconnected };

  // A refusal leaves the entry invalid.
  bool SetRouterEntry(uint16_t networkNumber, Octets macAddress, Status status,
                      std::optional<uint8_t> performanceIndex = {});

  bool GetAttributes(RenderAttributes& attributes) const override;

 private:
  bool ReportUnknownStatus(FieldReader& reader);

  BACnetPrimitiveUINT networkNumber_;
  BACnetPrimitiveOctSTRING macAddress_;
  BACnetPrimitiveENUM status_;
  BACnetPrimitiveUINT performanceIndex_;
};

}  // namespace QVRBACnetStack
