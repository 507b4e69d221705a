#pragma once

#include <memory>
#include <optional>

#include "stack/apdu/BACnetPDU.h"
#include "stack/network/BACnetNPDU.h"

namespace QVRBACnetStack {

class BACnetConfirmedRequestPDU;
class BACnetIPPacket;
class BACnetIPv6Packet;
class BACnetSegmentablePDU;

// One message between the layers: an NPDU, and either an APDU or, for a message that is only passed on, a view of its
// encoded APDU. Each data link derives a packet class that adds its own header.
class BACnetPacket : public ICodable, public IRenderable {
 public:
  // What every device accepts (clause 20.1.2.5).
  static constexpr uint16_t kMinimumMaxApduLength = 50;

  // The room for one encoded packet: link header, NPDU and APDU.
  static constexpr size_t kMaxFrameLength = 1529;

  // An empty packet of a data link's class; null when memory runs out.
  static std::unique_ptr<BACnetPacket> CreateForDataLinkType(DataLinkType type);

  virtual DataLinkType GetDataLinkType() const { return DataLinkType::ipv4; }
  // Of the NPDU and the APDU. The max APDU length, a relayed APDU and the flags stay behind.
  virtual std::unique_ptr<BACnetPacket> Clone() const;
  virtual void Reset();
  virtual BACnetIPPacket* AsIPPacket() { return nullptr; }
  virtual BACnetIPv6Packet* AsIPv6Packet() { return nullptr; }

  // For a link whose header tells a broadcast from a unicast.
  virtual void TurnBroadcastIntoUnicast() {}

  bool IsValid() const { return state_.valid; }
  void SetValid(bool valid) { state_.valid = valid; }
  // The largest APDU that the destination accepts. Encode writes no longer one.
  uint16_t GetMaxApduLength() const { return state_.maxApduLength; }
  void SetMaxApduLength(uint16_t length) { state_.maxApduLength = length; }
  // We pass this packet on as a router.
  bool IsRouted() const { return state_.routed; }
  void SetRouted(bool routed) { state_.routed = routed; }
  // This I-Am or I-Have answers a Who-Is or Who-Has.
  void SetIsResponse(bool response) { state_.response = response; }

  BACnetNPDU& GetNPDU() { return npdu_; }
  const BACnetNPDU& GetNPDU() const { return npdu_; }
  // Also makes the packet valid.
  void SetNPDU(const BACnetNPDU& npdu);

  BACnetPDU* GetAPDU() { return apdu_.get(); }
  const BACnetPDU* GetAPDU() const { return apdu_.get(); }
  // The APDU, if it is of this class.
  template <class Pdu>
  Pdu* GetAPDUAs() {
    return apdu_ ? apdu_->As<Pdu>() : nullptr;
  }
  template <class Pdu>
  const Pdu* GetAPDUAs() const {
    return apdu_ ? apdu_->As<Pdu>() : nullptr;
  }
  BACnetConfirmedRequestPDU* GetConfirmedRequestPDU();
  std::optional<uint8_t> GetConfirmedRequestInvokeId() const;
  bool IsConfirmedRequest() const { return apdu_ && apdu_->GetPDUType() == PduType::confirmedRequest; }
  bool IsUnconfirmedRequest() const { return apdu_ && apdu_->GetPDUType() == PduType::unconfirmedRequest; }
  bool IsDiscardedUnconfirmedRequest() const;
  // The packet is then as valid as the PDU.
  bool InsertAPDUAndTakeOwnership(std::unique_ptr<BACnetPDU> apdu);
  std::unique_ptr<BACnetPDU> ReleaseAPDU();
  // The octets must outlive the encoding.
  bool SetRelayedApdu(Octets apdu);
  Octets GetRelayedApdu() const { return state_.relayedApdu; }
  // Where the APDU began in what Decode was given.
  size_t GetApduOffset() const { return state_.apduOffset; }

  // What a device may not send under DeviceCommunicationControl (clause 16.1), and before it has an instance (19.7).
  bool IsForbiddenWhenInitiationDisabled() const;
  bool IsForbiddenWhileUnconfigured() const;

  // A new packet with one segment of this one's Confirmed-Request or Complex-ACK; null past the last.
  std::unique_ptr<BACnetPacket> CreateSegment(uint32_t sequenceNumber, size_t maxApduLength,
                                              uint8_t proposedWindowSize);

  // An APDU that fails to decode stays attached, so that its header can be answered.
  size_t Decode(Octets input, BACnetStackErrorContainer& error) override;
  size_t DecodeNPDU(Octets input, BACnetStackErrorContainer& error);
  size_t DecodeAPDUUsingSupportedServices(Octets input, const SupportedServices& services,
                                          BACnetStackErrorContainer& error);
  // A Complex-ACK that cannot be encoded goes out as an Abort with the encoder's reason.
  size_t Encode(MutableOctets output, BACnetStackErrorContainer& error) const override;
  std::string GetTypeName() const override { return "BACnetPacket"; }
  bool GetElements(RenderElementList& elements) const override;
  bool GetAttributes(RenderAttributes& attributes) const override;

 protected:
  // For a link that counts from the start of its own header.
  void SetApduOffset(size_t offset) { state_.apduOffset = offset; }
  // The base's share of Clone.
  void CopyMessageFrom(const BACnetPacket& other);
  // Gives a new segment what it needs of this packet's data-link header.
  virtual bool CopyLinkHeaderToSegment(BACnetPacket& /*segment*/) const { return true; }

 private:
  struct State {
    bool valid = false;
    bool response = false;
    bool routed = false;
    uint16_t maxApduLength = kMinimumMaxApduLength;
    size_t apduOffset = 0;
    Octets relayedApdu;
  };

  size_t DecodeAPDU(Octets input, const SupportedServices* services, BACnetStackErrorContainer& error,
                    const LogSite& site = {});
  size_t EncodeAPDU(MutableOctets output, BACnetStackErrorContainer& error) const;
  const BACnetSegmentablePDU* EncodeBodyForSegments();

  State state_;
  BACnetNPDU npdu_;
  std::unique_ptr<BACnetPDU> apdu_;
};

}  // namespace QVRBACnetStack
