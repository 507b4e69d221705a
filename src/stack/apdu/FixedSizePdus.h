#pragma once

#include "stack/apdu/BACnetPDU.h"

// The four APDUs that are nothing but a header.
namespace QVRBACnetStack {

// Clause 20.1.4: | 2, 0000 | invoke ID | service ACK choice |
class BACnetSimpleACKPDU final : public BACnetPDU {
 public:
  static constexpr PduType kType = PduType::simpleAck;

  BACnetSimpleACKPDU() = default;
  BACnetSimpleACKPDU(ConfirmedService service, uint8_t invokeId) { SetSimpleAck(service, invokeId); }
  void SetSimpleAck(ConfirmedService service, uint8_t invokeId);
  ConfirmedService GetServiceChoice() const { return service_; }

  PduType GetPDUType() const override { return kType; }
  size_t Decode(Octets input, BACnetStackErrorContainer& error) override;
  size_t Encode(MutableOctets output, BACnetStackErrorContainer& error) const override;
  std::unique_ptr<BACnetPDU> Clone() const override;
  void Reset() override { *this = {}; }
  std::string GetTypeName() const override { return "SimpleAckPDU"; }
  bool GetAttributes(RenderAttributes& attributes) const override;

 private:
  static const Header kHeader;

  ConfirmedService service_{};
};

// Clause 20.1.6: | 4, 00, NAK, SRV | invoke ID | sequence number | actual window size |
class BACnetSegmentACKPDU final : public BACnetPDU {
 public:
  static constexpr PduType kType = PduType::segmentAck;

  BACnetSegmentACKPDU() = default;
  BACnetSegmentACKPDU(bool negative, bool server, uint8_t invokeId, uint8_t sequenceNumber, uint8_t windowSize);
  bool SetSegmentAck(bool negative, bool server, uint8_t invokeId, uint8_t sequenceNumber, uint8_t windowSize);
  bool SetActualWindowSize(uint8_t size);
  bool IsNegativeAck() const { return negative_; }
  bool IsServer() const { return server_; }
  // The last segment received in order.
  uint8_t GetSequenceNumber() const { return sequenceNumber_; }
  uint8_t GetActualWindowSize() const { return windowSize_; }

  PduType GetPDUType() const override { return kType; }
  size_t Decode(Octets input, BACnetStackErrorContainer& error) override;
  size_t Encode(MutableOctets output, BACnetStackErrorContainer& error) const override;
  std::unique_ptr<BACnetPDU> Clone() const override;
  void Reset() override { *this = {}; }
  std::string GetTypeName() const override { return "SegmentAckPDU"; }
  bool GetAttributes(RenderAttributes& attributes) const override;

 private:
  static const Header kHeader;

  bool StoreWindowSize(uint8_t size, LogSite site);

  bool negative_ = false;
  bool server_ = false;
  uint8_t sequenceNumber_ = 0;
  uint8_t windowSize_ = 1;
};

// Clause 20.1.8: | 6, 0000 | invoke ID | reject reason |
class BACnetRejectPDU final : public BACnetPDU {
 public:
  static constexpr PduType kType = PduType::reject;

  BACnetRejectPDU() = default;
  BACnetRejectPDU(RejectReason reason, uint8_t invokeId);
  RejectReason GetRejectReason() const { return reason_; }

  PduType GetPDUType() const override { return kType; }
  size_t Decode(Octets input, BACnetStackErrorContainer& error) override;
  size_t Encode(MutableOctets output, BACnetStackErrorContainer& error) const override;
  std::unique_ptr<BACnetPDU> Clone() const override;
  void Reset() override { *this = {}; }
  std::string GetTypeName() const override { return "RejectPDU"; }
  bool GetAttributes(RenderAttributes& attributes) const override;

 private:
  static const Header kHeader;

  RejectReason reason_{};
};

// Clause 20.1.9: | 7, 000, SRV | invoke ID | abort reason |
class BACnetAbortPDU final : public BACnetPDU {
 public:
  static constexpr PduType kType = PduType::abort;

  BACnetAbortPDU() = default;
  BACnetAbortPDU(AbortReason reason, bool server, uint8_t invokeId);
  AbortReason GetAbortReason() const { return reason_; }
  bool IsServer() const { return server_; }

  PduType GetPDUType() const override { return kType; }
  size_t Decode(Octets input, BACnetStackErrorContainer& error) override;
  size_t Encode(MutableOctets output, BACnetStackErrorContainer& error) const override;
  std::unique_ptr<BACnetPDU> Clone() const override;
  void Reset() override { *this = {}; }
  std::string GetTypeName() const override { return "AbortPDU"; }
  bool GetAttributes(RenderAttributes& attributes) const override;

 private:
  static const Header kHeader;

  AbortReason reason_{};
  bool server_ = false;
};

}  // namespace QVRBACnetStack
