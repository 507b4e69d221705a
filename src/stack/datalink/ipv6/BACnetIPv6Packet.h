#pragma once

#include "stack/datalink/ipv6/BACnetIPv6BVLL.h"
#include "stack/network/BACnetPacket.h"

namespace QVRBACnetStack {

// An NPDU with its APDU behind an Original-Unicast-NPDU or Original-Broadcast-NPDU header.
class BACnetIPv6Packet final : public BACnetPacket {
 public:
  static constexpr uint16_t kMaxApduLength = 1476;

  BACnetIPv6Packet() { SetMaxApduLength(kMaxApduLength); }

  void SetOriginalUnicastNPDU(const Ipv6Vmac& source, const Ipv6Vmac& destination);
  void SetOriginalBroadcastNPDU(const Ipv6Vmac& source);

  DataLinkType GetDataLinkType() const override { return DataLinkType::ipv6; }
  BACnetIPv6Packet* AsIPv6Packet() override { return this; }
  // Takes the NPDU alone: the data link has read the header.
  size_t Decode(Octets input, BACnetStackErrorContainer& error) override;
  // The whole datagram.
  size_t Encode(MutableOctets output, BACnetStackErrorContainer& error) const override;
  std::unique_ptr<BACnetPacket> Clone() const override;
  void Reset() override;

 private:
  std::optional<BACnetIPv6BVLLHeader> header_;
};

}  // namespace QVRBACnetStack
