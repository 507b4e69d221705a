#include "stack/datalink/ipv4/BACnetIPPacket.h"

#include "stack/encoding/Allocation.h"
#include "stack/encoding/Failure.h"
#include "stack/encoding/rendering/RenderElementList.h"

namespace QVRBACnetStack {

std::unique_ptr<BACnetPacket> BACnetIPPacket::Clone() const {
  auto clone = TryMake<BACnetIPPacket>();
  if (!clone) return Log().Error("Out of memory when cloning BACnetIPPacket");
  if (bvll_.IsValid()) {
    clone->bvll_ = bvll_;
    if (!clone->bvll_.IsValid()) return Log().Error("Out of memory when cloning BACnetIPPacket");
  }
  clone->bbmdForward_ = bbmdForward_;
  clone->CopyMessageFrom(*this);
  return clone;
}

void BACnetIPPacket::Reset() {
  BACnetPacket::Reset();
  bvll_.Reset();
  bbmdForward_ = false;
  SetMaxApduLength(kMaxApduLength);
}

void BACnetIPPacket::TurnBroadcastIntoUnicast() {
  if (IsOriginalBroadcast()) bvll_.SetOriginalUnicastNPDU(bvll_.GetNPDULength());
}

bool BACnetIPPacket::CopyLinkHeaderToSegment(BACnetPacket& segment) const {
  BACnetIPPacket* ipSegment = segment.AsIPPacket();
  // A step of cutting a segment.
  if (!ipSegment)
    return ReportsAs<"QVRBACnetStack::BACnetPacket::CreateSegment">().Error("Failed to cast as BACnetIPPacket");
  if (bvll_.IsValid()) ipSegment->SetBVLL(bvll_);
  return true;
}

void BACnetIPPacket::SetBVLL(const BACnetBVLL& bvll) {
  bvll_ = bvll;
  SetValid(true);
}

size_t BACnetIPPacket::Decode(Octets input, BACnetStackErrorContainer& error) {
  if (input.empty()) return Reject(error, RejectReason::other, "Invalid parameters ");
  Reset();
  const size_t bvllLength = DecodeBVLL(input, error);
  if (bvllLength == 0) return 0;
  if (!bvll_.HasNPDU()) {
    SetValid(true);
    return bvllLength;
  }
  if (const size_t length = BACnetPacket::Decode(input.subspan(bvllLength), error)) return bvllLength + length;
  return Log().Error("Unable to decode the rest of the packet");
}

size_t BACnetIPPacket::DecodeBVLL(Octets input, BACnetStackErrorContainer& error) {
  if (input.empty()) return Reject(error, RejectReason::other, "Invalid parameters");
  if (const size_t length = bvll_.Decode(input, error)) return length;
  return Log().Error("Unable to decode the BVLL");
}

size_t BACnetIPPacket::Encode(MutableOctets output, BACnetStackErrorContainer& error) const {
  const ReportingScope scope;
  if (output.empty()) return Abort(error, AbortReason::other, "Invalid parameters");
  if (!IsValid()) return Abort(error, AbortReason::other, "Invalid object");
  if (bvll_.HasNPDU() && !bbmdForward_) return EncodeWithOwnNPDU(output, error);
  if (const size_t length = bvll_.Encode(output, error)) return length;
  return AbortUnlessSet(error, AbortReason::other, "Error occurred while encoding the BVLL");
}

// The header is written last, when the length is known.
size_t BACnetIPPacket::EncodeWithOwnNPDU(MutableOctets output, BACnetStackErrorContainer& error) const {
  const size_t offset = bvll_.GetNPDUOffset();
  if (output.size() < offset) return Abort(error, AbortReason::other, "Not enough space to reserve the BVLL header");
  const size_t npduLength = BACnetPacket::Encode(output.subspan(offset), error);
  if (npduLength == 0) return Log().Error("Error occurred while encoding the rest of the packet");
  if (bvll_.EncodeHeaderOfNPDU(output, npduLength, error) == 0) {
    return Log().Error("Error occurred while encoding the BVLL");
  }
  return offset + npduLength;
}

bool BACnetIPPacket::GetElements(RenderElementList& elements) const {
  if (!bvll_.IsValid()) return false;
  // False when memory runs out, here or in the NPDU's and the APDU's elements.
  bool isRendered = false;
  return TryAllocate([&] { isRendered = elements.AddElement(bvll_, "") && BACnetPacket::GetElements(elements); }) &&
         isRendered;
}

}  // namespace QVRBACnetStack
