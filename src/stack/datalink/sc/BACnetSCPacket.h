#pragma once

#include <memory>

#include "stack/datalink/sc/messages/BACnetSCBVLL.h"
#include "stack/network/BACnetPacket.h"

namespace QVRBACnetStack {

// A whole BACnet/SC frame: its BVLC-SC message and, behind an Encapsulated-NPDU, the NPDU and APDU.
class BACnetSCPacket final : public BACnetPacket {
 public:
  static constexpr uint16_t kDefaultMaxApduLength = 1476;
  // The room for one frame of our own.
  static constexpr size_t kMaxEncodedLength = 5721;

  BACnetSCPacket() { SetMaxApduLength(kDefaultMaxApduLength); }

  DataLinkType GetDataLinkType() const override { return DataLinkType::sc; }
  // Without the message: whoever sends the clone builds a new one.
  std::unique_ptr<BACnetPacket> Clone() const override;
  void Reset() override;

  BACnetSCBVLL* GetBVLL() { return message_.get(); }
  const BACnetSCBVLL* GetBVLL() const { return message_.get(); }
  void SetBVLLAndTakeControl(std::unique_ptr<BACnetSCBVLL> message) { TakeOver(message_, std::move(message)); }
  // The message, which is a new Encapsulated-NPDU if there was none; null when memory runs out.
  BACnetSCBVLL* GetOrCreateBVLL();

  // A receiver has Decode keep a frame whose NPDU is sound though what it carries is not: a hub still relays it, and a
  // node still answers it.
  void SetKeepUndecodedContent(bool keep) { keepUndecodedContent_ = keep; }
  bool HasUndecodedApdu() const { return undecoded_ && !GetNPDU().IsNetworkLayerMessage(); }
  bool HasUnknownNetworkMessage() const { return undecoded_ && GetNPDU().IsNetworkLayerMessage(); }
  const BACnetStackErrorContainer& GetContentError() const { return contentError_; }
  // Makes what the failed decoding left of the PDU this packet's APDU, and tells why it failed. False without one.
  bool TakeUndecodedApdu(BACnetStackErrorContainer& error);

  // Octets after any message but an Encapsulated-NPDU are left to the caller.
  size_t Decode(Octets input, BACnetStackErrorContainer& error) override;
  size_t Encode(MutableOctets output, BACnetStackErrorContainer& error) const override;
  bool GetElements(RenderElementList& elements) const override;

 private:
  bool DecodeMessage(Octets input, size_t& length, BACnetStackErrorContainer& error);
  size_t DecodeContent(Octets input, size_t headerLength, BACnetStackErrorContainer& error);

  std::unique_ptr<BACnetSCBVLL> message_;
  bool keepUndecodedContent_ = false;
  bool undecoded_ = false;
  std::unique_ptr<BACnetPDU> heldApdu_;
  BACnetStackErrorContainer contentError_;
};

}  // namespace QVRBACnetStack
