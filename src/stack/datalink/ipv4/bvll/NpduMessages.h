// The BVLL messages that carry an NPDU.

#pragma once

#include <vector>

#include "stack/datalink/ipv4/BIpAddress.h"
#include "stack/datalink/ipv4/bvll/BACnetBVLLBase.h"

namespace QVRBACnetStack {

// | header | NPDU |
//
// A message that was received, or is to be relayed, holds a copy of its NPDU. One of our own holds none: its packet
// encodes the NPDU in place behind the header.
class BvllNpduMessage : public BACnetBVLLBase {
 public:
  // Empty, and a log line, when none is held.
  Octets GetNPDUPtr() const;
  bool SetNPDU(Octets npdu);
  // By the BVLC length, whatever is held.
  size_t GetNPDULength() const { return GetBodyLength(); }
  bool SetNPDULength(size_t length) { return SetBodyLength(length); }

  bool GetAttributes(RenderAttributes& attributes) const override;

 protected:
  using BACnetBVLLBase::BACnetBVLLBase;

 private:
  // It comes from the node that made the NPDU, to the nodes that are to read it.
  bool IsOriginal() const;
  bool DecodeBody(OctetReader& reader, BACnetStackErrorContainer& error) override;
  bool EncodeBody(OctetWriter& writer, BACnetStackErrorContainer& error) const override;

  std::vector<uint8_t> npdu_;
};

class BACnetOriginalUnicastNPDU final
    : public BvllMessage<BACnetOriginalUnicastNPDU, BvllFunction::originalUnicastNpdu, BvllNpduMessage> {};
class BACnetOriginalBroadcastNPDU final
    : public BvllMessage<BACnetOriginalBroadcastNPDU, BvllFunction::originalBroadcastNpdu, BvllNpduMessage> {};
class BACnetDistributeBroadcastToNetwork final
    : public BvllMessage<BACnetDistributeBroadcastToNetwork, BvllFunction::distributeBroadcastToNetwork,
                         BvllNpduMessage> {};

// | header | B/IP address of the originating device (6) | NPDU |
class BACnetForwardedNPDU final
    : public BvllMessage<BACnetForwardedNPDU, BvllFunction::forwardedNpdu, BvllNpduMessage> {
 public:
  const BIpAddress& GetIpAddress() const { return address_; }
  bool SetIpAddress(Octets address);
  bool GetAttributes(RenderAttributes& attributes) const override;

 private:
  void ReadFields(OctetReader& reader) override;
  void WriteFields(OctetWriter& writer) const override;

  BIpAddress address_{};
};

}  // namespace QVRBACnetStack
