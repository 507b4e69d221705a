#pragma once

#include "stack/apdu/BACnetSegmentablePDU.h"
#include "stack/services/BACnetConfirmedServiceACK.h"

namespace QVRBACnetStack {

class BACnetReadPropertyACK;

// Clause 20.1.5:
//
//   | 3, SEG, MOR, 00 | invoke ID | sequence number | proposed window size | service ACK choice | service ACK |
//                                 '- only when SEG -----------------------'
class BACnetComplexACKPDU final : public BACnetSegmentablePDU {
 public:
  static constexpr PduType kType = PduType::complexAck;
  static constexpr size_t kUnsegmentedHeaderLength = 3;

  BACnetComplexACKPDU() = default;
  // Stores a clone.
  BACnetComplexACKPDU(uint8_t invokeId, const BACnetConfirmedServiceACK& ack);
  // The same with the segment fields; a window size out of range leaves the PDU invalid.
  BACnetComplexACKPDU(uint8_t invokeId, const BACnetConfirmedServiceACK& ack, bool segmented, SegmentPosition position);

  // The acknowledgement as an object

  bool SetServiceAck(const BACnetConfirmedServiceACK& ack);
  bool SetServiceAckAndTakeControl(std::unique_ptr<BACnetConfirmedServiceACK> ack);
  template <class Ack = BACnetConfirmedServiceACK>
  const Ack* GetServiceAckAs() const {
    return dynamic_cast<const Ack*>(body_.get());
  }

  // The acknowledgement as octets

  bool EncodeServiceAckInMemoryBuffer();
  // Successive calls concatenate.
  bool AppendEncodedServiceAckToMemoryBuffer(const BACnetConfirmedServiceACK& ack);
  bool InsertEncodedServiceAndCleanUpMemory(std::unique_ptr<BACnetConfirmedServiceACK> ack);
  // A value that is encoded already is moved in, and not copied.
  bool InsertReadPropertyACKAndCleanUpMemory(std::unique_ptr<BACnetReadPropertyACK> ack);
  std::unique_ptr<BACnetConfirmedServiceACK> GetServiceAckFromMemoryBufferAndTakeControl() const;
  bool SetComplexAckAsSegment(uint8_t invokeId, ConfirmedService service, Octets payload, SegmentPosition position);

  PduType GetPDUType() const override { return kType; }
  size_t GetUnsegmentedHeaderLength() const override { return kUnsegmentedHeaderLength; }
  size_t Decode(Octets input, BACnetStackErrorContainer& error) override;
  size_t Encode(MutableOctets output, BACnetStackErrorContainer& error) const override;
  std::unique_ptr<BACnetPDU> Clone() const override;
  void Reset() override { *this = BACnetComplexACKPDU(); }
  std::string GetTypeName() const override { return "ComplexAckPDU"; }
  bool GetAttributes(RenderAttributes& attributes) const override;

 private:
  static const Header kHeader;

  // Handed the ACK that it holds, the PDU lets go of it: the pointer that it was handed owns it now.
  void ForgetIfHeld(const BACnetConfirmedServiceACK& ack);
};

}  // namespace QVRBACnetStack
