/*
 * Keeps a vendor's payload in a single struct, so that resetting, decoding and encoding work on
 * the same three values, and gives read access to them.
 */
#pragma once

#include <vector>

#include "stack/datalink/sc/messages/BACnetSCBVLL.h"

namespace QVRBACnetStack {

// A vendor's own message (Annex AB.2.16): | vendor identifier (2) | proprietary function | data |
class BACnetSCProprietaryMessage final : public BvlcMessage<BvlcFunction::proprietaryMessage, BACnetSCPayloadMessage> {
 public:
  uint16_t GetVendorIdentifier() const { return payload_.vendorIdentifier; }
  uint8_t GetProprietaryFunction() const { return payload_.function; }
  // Refers to the message's own storage, so it must not be used after a reset, another decode or
  // the message's end.
  Octets GetProprietaryData() const { return payload_.data; }

 private:
  struct Payload {
    uint16_t vendorIdentifier = 0;
    uint8_t function = 0;
    std::vector<uint8_t> data;
  };

  void ResetPayload() override { payload_ = {}; }
  bool DecodePayload(OctetReader& reader, BACnetStackErrorContainer& error) override;
  bool EncodePayload(OctetWriter& writer) const override;

  Payload payload_;
};

}  // namespace QVRBACnetStack
