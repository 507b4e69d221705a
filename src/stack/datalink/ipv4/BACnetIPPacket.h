#pragma once

#include "stack/datalink/ipv4/bvll/BACnetBVLL.h"
#include "stack/network/BACnetPacket.h"

namespace QVRBACnetStack {

// One BACnet/IP datagram: a BVLL message and, if its function has one, the NPDU with its APDU.
class BACnetIPPacket final : public BACnetPacket {
 public:
  static constexpr uint16_t kMaxApduLength = 1476;

  BACnetIPPacket() { SetMaxApduLength(kMaxApduLength); }

  BACnetIPPacket* AsIPPacket() override { return this; }
  std::unique_ptr<BACnetPacket> Clone() const override;
  void Reset() override;
  void TurnBroadcastIntoUnicast() override;

  BACnetBVLL& GetBVLL() { return bvll_; }
  const BACnetBVLL& GetBVLL() const { return bvll_; }
  // Also makes the packet valid.
  void SetBVLL(const BACnetBVLL& bvll);
  bool IsOriginalBroadcast() const { return Is(BvllFunction::originalBroadcastNpdu); }
  bool Is(BvllFunction function) const { return bvll_.IsValid() && bvll_.GetFunction() == function; }
  // A BBMD relays the NPDU that the BVLL holds: Encode then writes that one, and not the packet's own.
  bool IsBBMDForward() const { return bbmdForward_; }
  void SetBBMDForward(bool forward) { bbmdForward_ = forward; }

  // The NPDU is taken to run to the end of the input, whatever the BVLC length says.
  size_t Decode(Octets input, BACnetStackErrorContainer& error) override;
  // Touches nothing but the BVLL.
  size_t DecodeBVLL(Octets input, BACnetStackErrorContainer& error);
  size_t Encode(MutableOctets output, BACnetStackErrorContainer& error) const override;
  bool GetElements(RenderElementList& elements) const override;

 private:
  bool CopyLinkHeaderToSegment(BACnetPacket& segment) const override;
  size_t EncodeWithOwnNPDU(MutableOctets output, BACnetStackErrorContainer& error) const;

  BACnetBVLL bvll_;
  bool bbmdForward_ = false;
};

}  // namespace QVRBACnetStack
