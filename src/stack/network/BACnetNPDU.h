#pragma once

#include <memory>

#include "stack/network/Addressing.h"
#include "stack/network/messages/BACnetNetworkLayerProtocolMessage.h"

namespace QVRBACnetStack {

class BACnetNetworkParameters;
class OctetReader;
class OctetWriter;

// The network-layer header of one message (clause 6.2):
//
//   | version | control | DNET (2) | DLEN | DADR | SNET (2) | SLEN | SADR | hop count | message type | body |
//                        '- destination -------'  '- source ------------'  destination '- network message -'
//
// The control octet says which of the named groups are present. Without a network message, an APDU follows.
class BACnetNPDU final : public ICodable, public IRenderable {
 public:
  BACnetNPDU() = default;
  BACnetNPDU(const BACnetNPDU& other) { *this = other; }
  // Ends invalid when the message cannot be cloned.
  BACnetNPDU& operator=(const BACnetNPDU& other);

  void Reset();
  bool IsValid() const { return valid_; }
  void SetValid(bool valid) { valid_ = valid; }

  // An empty address is a broadcast on that network.
  bool SetDestination(uint16_t network, Octets address, uint8_t hopCount = kMaxHopCount);
  void ClearDestination();
  bool HasDestinationSpecifier() const { return HasControl(kDestinationBit); }
  uint16_t GetDestinationNetwork() const { return header_.destinationNetwork; }
  Octets GetDestinationAddress() const { return header_.destinationAddress.Get(); }
  uint8_t GetHopCount() const { return header_.hopCount; }

  bool SetSource(uint16_t network, Octets address);
  bool HasSourceSpecifier() const { return HasControl(kSourceBit); }
  uint16_t GetSourceNetwork() const { return header_.sourceNetwork; }
  Octets GetSourceAddress() const { return header_.sourceAddress.Get(); }
  // The SLEN that a decoded NPDU carried, also one that was refused and left no address; else the address's length.
  size_t GetCarriedSourceLength() const {
    return header_.carriedSourceLength != 0 ? header_.carriedSourceLength : GetSourceAddress().size();
  }

  void SetExpectingReply(bool expecting);
  bool IsExpectingReply() const { return HasControl(kExpectingReplyBit); }
  void SetNetworkPriority(NetworkPriority priority);
  NetworkPriority GetNetworkPriority() const { return static_cast<NetworkPriority>(header_.control & kPriorityMask); }
  // Table 13-6.
  static NetworkPriority GetNetworkPriorityForEventPriority(uint8_t eventPriority);

  bool SetNetworkLayerMessageAndTakeControl(NetworkMessageType type,
                                            std::unique_ptr<BACnetNetworkLayerProtocolMessage> message);
  bool IsNetworkLayerMessage() const { return HasControl(kNetworkMessageBit); }
  NetworkMessageType GetNetworkLayerMessageType() const { return header_.messageType; }
  const BACnetNetworkLayerProtocolMessage* GetNetworkLayerMessage() const { return message_.get(); }
  template <class Message>
  const Message* GetNetworkLayerMessageAs() const {
    return dynamic_cast<const Message*>(message_.get());
  }

  // The destination of a message from a local device.
  bool SetFromNetworkParameters(const BACnetNetworkParameters& parameters, bool fromVirtualDevice);
  // The header of an answer that no device sends: it comes from what the request addressed.
  bool SetFromOnlyNetworkParameters(const BACnetNetworkParameters& parameters);

  // An unknown network message for this node fails with unknown-network-message but leaves the header valid, so that
  // it can be answered with a Reject-Message-To-Network.
  size_t Decode(Octets input, BACnetStackErrorContainer& error) override;
  size_t Encode(MutableOctets output, BACnetStackErrorContainer& error) const override;
  std::string GetTypeName() const override { return "NPDU"; }
  bool GetElements(RenderElementList& elements) const override;
  bool GetAttributes(RenderAttributes& attributes) const override;

 private:
  static constexpr uint8_t kVersion = 1;
  static constexpr unsigned kNetworkMessageBit = 7;
  static constexpr unsigned kDestinationBit = 5;
  static constexpr unsigned kSourceBit = 3;
  static constexpr unsigned kExpectingReplyBit = 2;
  static constexpr uint8_t kPriorityMask = 0x03;

  struct Header {
    uint8_t control = 0;
    uint16_t destinationNetwork = kLocalNetwork;
    DestinationAddress destinationAddress;
    uint16_t sourceNetwork = kLocalNetwork;
    SourceAddress sourceAddress;
    uint8_t carriedSourceLength = 0;
    uint8_t hopCount = kMaxHopCount;
    NetworkMessageType messageType{};
  };

  bool HasControl(unsigned bit) const { return TestBit(header_.control, bit); }
  void SetControl(unsigned bit, bool value) { header_.control = AssignBit(header_.control, bit, value); }

  bool DecodeUsingControl(OctetReader& reader, BACnetStackErrorContainer& error);
  bool DecodeDestinationAddress(OctetReader& reader, BACnetStackErrorContainer& error);
  bool DecodeSourceAddress(OctetReader& reader, BACnetStackErrorContainer& error);
  bool DecodeNetworkLayerMessage(OctetReader& reader, BACnetStackErrorContainer& error);
  bool KeepUnknownMessage(Octets body, BACnetStackErrorContainer& error);
  bool EncodeDestinationAddress(OctetWriter& writer, BACnetStackErrorContainer& error) const;
  bool EncodeSourceAddress(OctetWriter& writer, BACnetStackErrorContainer& error) const;
  bool EncodeNetworkLayerMessage(OctetWriter& writer, BACnetStackErrorContainer& error) const;

  Header header_;
  std::unique_ptr<BACnetNetworkLayerProtocolMessage> message_;
  bool valid_ = false;
};

}  // namespace QVRBACnetStack
