#pragma once

#include "stack/network/BACnetPacket.h"

namespace QVRBACnetStack {

// An NPDU with its APDU and nothing else: the MS/TP frame around them is the host's.
class BACnetMSTPPacket final : public BACnetPacket {
 public:
  static constexpr uint16_t kMaxApduLength = 480;

  BACnetMSTPPacket() { SetMaxApduLength(kMaxApduLength); }

  DataLinkType GetDataLinkType() const override { return DataLinkType::mstp; }
  size_t Decode(Octets input, BACnetStackErrorContainer& error) override;
  size_t Encode(MutableOctets output, BACnetStackErrorContainer& error) const override;
  std::unique_ptr<BACnetPacket> Clone() const override;
  void Reset() override;
};

}  // namespace QVRBACnetStack
