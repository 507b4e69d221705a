#include "stack/apdu/BACnetComplexACKPDU.h"
#include "stack/apdu/BACnetConfirmedRequestPDU.h"
#include "stack/network/BACnetPacket.h"

namespace QVRBACnetStack {

static std::unique_ptr<BACnetPDU> MakeSegmentPdu(const BACnetSegmentablePDU& whole, Octets payload,
                                                 SegmentPosition position) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetPacket::CreateSegment">;
  if (const auto* request = whole.As<BACnetConfirmedRequestPDU>()) {
    auto segment = TryMake<BACnetConfirmedRequestPDU>();
    if (!segment) return Here().Error("Out of memory when creating segmented ConfirmedRequest");
    if (segment->SetConfirmedRequestAsSegment(*request, payload, position)) return segment;
  } else {
    auto segment = TryMake<BACnetComplexACKPDU>();
    if (!segment) return Here().Error("Out of memory when creating segmented ComplexACK");
    if (segment->SetComplexAckAsSegment(whole.GetInvokeId(), whole.GetServiceChoice(), payload, position))
      return segment;
  }
  return Here().Error("Failed to set the segment");
}

std::unique_ptr<BACnetPacket> BACnetPacket::CreateSegment(uint32_t sequenceNumber, size_t maxApduLength,
                                                          uint8_t proposedWindowSize) {
  const BACnetSegmentablePDU* whole = EncodeBodyForSegments();
  if (!whole) return nullptr;
  const Octets body = whole->GetApduMemoryBuffer().GetOctets();
  if (whole->GetUnsegmentedHeaderLength() + body.size() <= maxApduLength) {
    return Log().Error("No need to create segment, apdu fits in the max apdu length");
  }
  const size_t headerLength = whole->GetUnsegmentedHeaderLength() + BACnetSegmentablePDU::kSegmentFieldsLength;
  if (maxApduLength <= headerLength) {
    return Log().Error("maxApduLength=[%zu] leaves no room for a segment's payload", maxApduLength);
  }
  const size_t share = maxApduLength - headerLength;
  const size_t offset = sequenceNumber * share;
  if (offset >= body.size()) {
    return Log().Error("Segment sequenceNumber=[%u] is past the final segment of a %zu-octet payload", sequenceNumber,
                       body.size());
  }

  std::unique_ptr<BACnetPacket> segment = CreateForDataLinkType(GetDataLinkType());
  if (!segment) return Log().Error("Out of memory when creating new packet");
  segment->SetNPDU(npdu_);
  segment->SetMaxApduLength(static_cast<uint16_t>(maxApduLength));
  if (!CopyLinkHeaderToSegment(*segment)) return nullptr;

  const Octets rest = body.subspan(offset);
  const SegmentPosition position{static_cast<uint8_t>(sequenceNumber), proposedWindowSize, rest.size() > share};
  auto pdu = MakeSegmentPdu(*whole, rest.first(std::min(share, rest.size())), position);
  if (!pdu) return nullptr;
  segment->InsertAPDUAndTakeOwnership(std::move(pdu));
  return segment;
}

// The body is encoded once, for all of its segments. A step of CreateSegment, whose name its lines take.
const BACnetSegmentablePDU* BACnetPacket::EncodeBodyForSegments() {
  using Here = ReportsAs<"QVRBACnetStack::BACnetPacket::CreateSegment">;
  if (!apdu_ || !apdu_->IsValid()) return Here().Error("APDU is not valid");
  const BACnetSegmentablePDU* whole = nullptr;
  if (auto* request = apdu_->As<BACnetConfirmedRequestPDU>()) {
    if (!request->EncodeServiceRequestInMemoryBuffer()) {
      return Here().Error("Could not encode the serviceRequest into the memory buffer");
    }
    whole = request;
  } else if (auto* ack = apdu_->As<BACnetComplexACKPDU>()) {
    if (!ack->EncodeServiceAckInMemoryBuffer())
      return Here().Error("Could not encode the serviceAck into the memory buffer");
    whole = ack;
  } else {
    return Here().Error("APDU is not a ConfirmedRequestPDU or ComplexACKPDU");
  }
  if (!whole->HasApduMemoryBuffer()) return Here().Error("Could not get the memoryBuffer");
  return whole;
}

}  // namespace QVRBACnetStack
