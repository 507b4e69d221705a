#pragma once

#include "stack/datalink/sc/messages/BACnetSCBVLL.h"
#include "stack/enums/NetworkEnums.h"

// The messages in which a node describes itself. A refused value is logged and changes nothing.
namespace QVRBACnetStack {

// All of them end in: | maximum BVLC length (2) | maximum NPDU length (2) |
class BACnetSCNodeMessage : public BACnetSCPayloadMessage {
 public:
  // What a node may announce.
  static constexpr SCMaximumLengths kLeastMaximums{.bvlc = 1513, .npdu = 1497};
  static constexpr SCMaximumLengths kGreatestMaximums{.bvlc = 65535, .npdu = 61327};

  SCMaximumLengths GetMaximumLengths() const { return maximums_; }
  bool SetMaximumBVLCLength(uint16_t length);
  bool SetMaximumNPDULength(uint16_t length);

 protected:
  using BACnetSCPayloadMessage::BACnetSCPayloadMessage;

  void ResetPayload() override { maximums_ = kDefaultMaximums; }
  // Both or neither.
  bool SetMaximums(SCMaximumLengths maximums);
  bool DecodeMaximums(OctetReader& reader, BACnetStackErrorContainer& error);
  void EncodeMaximums(OctetWriter& writer) const;
  // Reports a field of this message as out of range.
  bool RefuseField(BACnetStackErrorContainer& error, const char* field) const;

 private:
  static constexpr SCMaximumLengths kDefaultMaximums{.bvlc = kGreatestMaximums.bvlc, .npdu = kLeastMaximums.npdu};

  SCMaximumLengths maximums_ = kDefaultMaximums;
};

// | hub connection status | accepts direct connections | maximum lengths (4) | (Annex AB.2.8)
class BACnetSCAdvertisement final : public BvlcMessage<BvlcFunction::advertisement, BACnetSCNodeMessage> {
 public:
  SCHubConnectorState GetHubConnectionStatus() const { return hubConnectionStatus_; }
  bool GetAcceptDirectConnections() const { return acceptDirectConnections_; }
  bool SetHubConnectionStatus(SCHubConnectorState status);
  bool SetAcceptDirectConnections(uint8_t accept);
  bool SetAll(SCHubConnectorState status, bool acceptDirectConnections, SCMaximumLengths maximums);

 private:
  void ResetPayload() override;
  bool DecodePayload(OctetReader& reader, BACnetStackErrorContainer& error) override;
  bool EncodePayload(OctetWriter& writer) const override;

  SCHubConnectorState hubConnectionStatus_ = SCHubConnectorState::noHubConnection;
  bool acceptDirectConnections_ = false;
};

// | VMAC (6) | device UUID (16) | maximum lengths (4) | (Annex AB.2.10, AB.2.11)
class BACnetSCConnectMessage : public BACnetSCNodeMessage {
 public:
  const BACnetSCVmac& GetVMACAddress() const { return vmac_; }
  const BACnetSCUuid& GetDeviceUUID() const { return uuid_; }
  SCNodeDescription GetNode() const { return {vmac_, uuid_, GetMaximumLengths(), GetHelloCapabilities()}; }
  // All or nothing; the message then carries a Hello option. A refused value has its line; memory that ran out sets
  // `isOutOfMemory` and is the caller's to tell of.
  bool SetAll(const SCNodeDescription& node, bool* isOutOfMemory = nullptr);

 protected:
  using BACnetSCNodeMessage::BACnetSCNodeMessage;

 private:
  void ResetPayload() override;
  bool DecodePayload(OctetReader& reader, BACnetStackErrorContainer& error) override;
  bool EncodePayload(OctetWriter& writer) const override;

  BACnetSCVmac vmac_{};
  BACnetSCUuid uuid_{};
};

using BACnetSCConnectRequest = BvlcMessage<BvlcFunction::connectRequest, BACnetSCConnectMessage>;
using BACnetSCConnectAccept = BvlcMessage<BvlcFunction::connectAccept, BACnetSCConnectMessage>;

}  // namespace QVRBACnetStack
