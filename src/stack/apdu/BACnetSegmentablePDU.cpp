#include "stack/apdu/BACnetSegmentablePDU.h"

#include "stack/encoding/Failure.h"
#include "stack/encoding/OctetCursor.h"
#include "stack/encoding/rendering/RenderElementList.h"

namespace QVRBACnetStack {

bool BACnetSegmentablePDU::SetProposedWindowSize(uint8_t size) {
  const LogSite site = Log().InClass(typeid(*this));
  if (size > kMaxWindowSize)
    return site.Error("Invalid proposedWindowSize=[%u], must be between 0 and 127 inclusive", size);
  if (size == 0 && segmented_) {
    return site.Error("Invalid proposedWindowSize=[0] for a segmented message, must be between 1 and 127 inclusive");
  }
  position_.proposedWindowSize = size;
  return true;
}

bool BACnetSegmentablePDU::SetApduMemoryBuffer(Octets body) {
  // `body` may be our own octets.
  BACnetStackMemoryBuffer copy;
  const bool copied = body.empty() || copy.Insert(body);
  octets_ = std::move(copy);
  body_.reset();
  if (!copied) return Log().InClass(typeid(*this)).Error("Failed to insert the memory buffer");
  return true;
}

size_t BACnetSegmentablePDU::GetEncodedLength() const {
  return GetHeaderLength() + (body_ ? body_->GetMinimumMemoryCount() : octets_.GetLength());
}

void BACnetSegmentablePDU::ReadSegmentFlags(uint8_t firstOctet) {
  segmented_ = TestBit(firstOctet, kSegmentedBit);
  position_.moreFollows = segmented_ && TestBit(firstOctet, kMoreFollowsBit);
}

bool BACnetSegmentablePDU::ReadSegmentFields(OctetReader& reader, const char* name, BACnetStackErrorContainer& error,
                                             const LogSite& site) {
  if (!segmented_) return true;
  if (!reader.Has(kSegmentFieldsLength + sizeof service_)) {
    return Reject({error, site}, RejectReason::missingRequiredParameter, "Segmented %s PDU too short for its header",
                  name);
  }
  position_.sequenceNumber = reader.ReadUInt8();
  const uint8_t windowSize = reader.ReadUInt8();
  if (!IsWindowSize(windowSize)) {
    return Reject({error, site}, RejectReason::parameterOutOfRange,
                  "Segmented %s PDU has an out-of-range proposedWindowSize=[%u], must be between 1 and 127 inclusive",
                  name, windowSize);
  }
  position_.proposedWindowSize = windowSize;
  return true;
}

bool BACnetSegmentablePDU::KeepSegmentPayload(Octets payload, const LogSite& site) {
  valid_ = AppendToApduMemoryBuffer(payload);
  if (!valid_) return site.Error("Failed to store the segment's raw payload bytes in the memory buffer");
  return true;
}

void BACnetSegmentablePDU::WriteSegmentFieldsAndService(OctetWriter& writer) const {
  if (segmented_) {
    writer.WriteUInt8(position_.sequenceNumber);
    writer.WriteUInt8(position_.proposedWindowSize);
  }
  writer.WriteUInt8(static_cast<uint8_t>(service_));
}

bool BACnetSegmentablePDU::SetAsSegment(ConfirmedService service, uint8_t invokeId, Octets payload,
                                        SegmentPosition position, const LogSite& site) {
  valid_ = false;
  segmented_ = true;
  if (!SetProposedWindowSize(position.proposedWindowSize)) return site.Error("Failed to set the proposed window size");
  if (!SetApduMemoryBuffer(payload)) return site.Error("Failed to set the memory buffer");
  position_ = position;
  invokeId_ = invokeId;
  service_ = service;
  valid_ = true;
  return true;
}

void BACnetSegmentablePDU::SetBody(ConfirmedService service, std::unique_ptr<BACnetObjectBase> body) {
  service_ = service;
  body_ = std::move(body);
  octets_.Clear();
  valid_ = true;
}

bool BACnetSegmentablePDU::EncodeBody() {
  octets_.Clear();
  if (!octets_.Insert(*body_)) return false;
  body_.reset();
  return true;
}

bool BACnetSegmentablePDU::CopyFrom(const BACnetSegmentablePDU& other, const char* cloneFailed, const LogSite& site) {
  valid_ = false;
  invokeId_ = other.invokeId_;
  service_ = other.service_;
  segmented_ = other.segmented_;
  position_ = other.position_;
  if (!SetApduMemoryBuffer(other.octets_.GetOctets())) return site.Error("Failed to set the apdu memory buffer");
  if (other.body_) {
    body_ = other.body_->Clone();
    if (!body_) return site.Error("%s", cloneFailed);
  }
  valid_ = other.valid_;
  return true;
}

bool BACnetSegmentablePDU::GetElements(RenderElementList& elements) const {
  if (!body_ || !body_->IsValid()) return false;
  return elements.AddElement(*body_, "");
}

bool BACnetSegmentablePDU::GetAttributes(RenderAttributes& attributes) const {
  attributes["serviceChoice"] = ServiceName(service_);
  attributes["segmentedMessage"] = FlagText(segmented_);
  attributes["moreFollows"] = FlagText(IsMoreFollows());
  if (segmented_) {
    attributes["sequenceNumber"] = std::to_string(position_.sequenceNumber);
    attributes["proposedWindowSize"] = std::to_string(position_.proposedWindowSize);
  }
  return true;
}

}  // namespace QVRBACnetStack
