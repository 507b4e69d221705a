#pragma once

#include <optional>

#include "stack/apdu/BACnetSegmentablePDU.h"
#include "stack/services/BACnetConfirmedServiceRequest.h"

namespace QVRBACnetStack {

// Clause 20.1.2:
//
//   | 0, SEG, MOR, SA, 0 | 0, max segments (3), max APDU (4) | invoke ID | sequence number | proposed window size |
//   | service choice | service request |                                  '- only when SEG ----------------------'
//
// A failed Decode keeps the header, and notes the Reject or Error with which the requester is to be answered.
class BACnetConfirmedRequestPDU final : public BACnetSegmentablePDU {
 public:
  static constexpr PduType kType = PduType::confirmedRequest;
  static constexpr size_t kUnsegmentedHeaderLength = 4;
  static constexpr uint8_t kLargestMaxApduCode = 5;
  static constexpr uint8_t kNoMaxApduCode = 0xFF;

  // Between the header's codes and octets or segments. A count that the header leaves open reads as 255.
  static uint16_t MaxApduLengthEnumToValue(uint8_t code);
  static uint8_t MaxApduLengthValueToEnum(uint32_t octets);
  static uint8_t MaxSegmentsAcceptedEnumToValue(uint8_t code);
  static uint8_t MaxSegmentsAcceptedValueToEnum(uint32_t segments);

  BACnetConfirmedRequestPDU() = default;
  BACnetConfirmedRequestPDU(const BACnetConfirmedRequestPDU& other) : BACnetSegmentablePDU() { *this = other; }
  // Ends invalid when the body cannot be copied.
  BACnetConfirmedRequestPDU& operator=(const BACnetConfirmedRequestPDU& other);

  // The codes of the header.
  bool SetMaxApduLengthAccepted(uint8_t code);
  uint8_t GetMaxApduLengthAccepted() const { return accepted_.maxApduCode; }
  void SetMaxSegmentsAccepted(uint8_t code) { accepted_.maxSegmentsCode = code; }
  uint8_t GetMaxSegmentsAccepted() const { return accepted_.maxSegmentsCode; }
  void SetSegmentedResponseAccepted(bool accepted) { accepted_.segmentedResponse = accepted; }
  bool IsSegmentedResponseAccepted() const { return accepted_.segmentedResponse; }

  // Both take the request and leave the caller's pointer null; a refused request stays with the caller.
  bool SetConfirmedRequestAndTakeControl(uint8_t maxApduCode, uint8_t invokeId,
                                         std::unique_ptr<BACnetConfirmedServiceRequest>&& request);
  bool SetServiceRequestAndTakeControl(std::unique_ptr<BACnetConfirmedServiceRequest>&& request);
  // Stores a clone.
  bool SetServiceRequest(const BACnetConfirmedServiceRequest& request);
  // The request, if it is held as an object of this class.
  template <class Request = BACnetConfirmedServiceRequest>
  Request* GetServiceRequestAs() {
    return dynamic_cast<Request*>(body_.get());
  }
  template <class Request = BACnetConfirmedServiceRequest>
  const Request* GetServiceRequestAs() const {
    return dynamic_cast<const Request*>(body_.get());
  }

  // Sending in segments

  bool EncodeServiceRequestInMemoryBuffer();
  // Becomes a segment of `whole`.
  bool SetConfirmedRequestAsSegment(const BACnetConfirmedRequestPDU& whole, Octets payload, SegmentPosition position);
  // For a peer that takes `maxSegments` segments, 0 for any number, of `maxApduLength` octets.
  bool IsTooLongEvenWhenSegmented(size_t maxApduLength, size_t maxSegments) const;

  // Receiving in segments: once the memory buffer holds them all. A failure leaves its answer pending.

  std::unique_ptr<BACnetConfirmedServiceRequest> GetServiceRequestFromMemoryBufferAndTakeControl();
  // For GetAlarmSummary.
  bool AcceptReassembledParameterlessRequest();

  // The answer to a request that did not decode

  // Whether the last Decode came as far as the service choice, so that GetServiceChoice tells what was asked.
  bool IsServiceChoiceDecoded() const { return serviceChoiceDecoded_; }
  bool HasPendingReject() const { return IsPending(OutcomeKind::reject); }
  RejectReason GetPendingRejectReason() const { return pending_.GetRejectReason(); }
  bool HasPendingError() const { return IsPending(OutcomeKind::error); }
  ErrorClass GetPendingErrorClass() const { return pending_.GetErrorClass(); }
  ErrorCode GetPendingErrorCode() const { return pending_.GetErrorCode(); }

  PduType GetPDUType() const override { return kType; }
  size_t GetUnsegmentedHeaderLength() const override { return kUnsegmentedHeaderLength; }
  size_t Decode(Octets input, BACnetStackErrorContainer& error) override;
  size_t DecodeUsingSupportedServices(Octets input, const SupportedServices& services,
                                      BACnetStackErrorContainer& error) override;
  size_t Encode(MutableOctets output, BACnetStackErrorContainer& error) const override;
  std::unique_ptr<BACnetPDU> Clone() const override;
  void Reset() override;
  std::string GetTypeName() const override { return "ConfirmedRequestPDU"; }
  bool GetAttributes(RenderAttributes& attributes) const override;

 private:
  static const Header kHeader;

  // What the requester takes in answer.
  struct Accepted {
    uint8_t maxApduCode = 0;
    uint8_t maxSegmentsCode = 0;
    bool segmentedResponse = false;
  };

  size_t DecodeHeaderAndServiceRequest(Octets input, const SupportedServices* services,
                                       BACnetStackErrorContainer& error);
  bool DecodeFixedHeader(OctetReader& reader);
  bool DecodeAfterInvokeId(OctetReader& reader, const SupportedServices* services, BACnetStackErrorContainer& error);
  bool DecodeServiceRequest(Octets input, BACnetStackErrorContainer& error);
  void DeriveDecodeFailureAnswer(BACnetStackErrorContainer& error);
  bool IsPending(OutcomeKind kind) const { return pending_.IsSet() && pending_.GetKind() == kind; }
  // None when memory runs out for the trial.
  std::optional<bool> FitsInto(size_t capacity) const;

  Accepted accepted_;
  BACnetStackErrorContainer pending_;
  bool serviceChoiceDecoded_ = false;
};

}  // namespace QVRBACnetStack
