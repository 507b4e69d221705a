#include "stack/datalink/ipv6/BACnetIPv6Packet.h"

#include "stack/encoding/Failure.h"

namespace QVRBACnetStack {

void BACnetIPv6Packet::SetOriginalUnicastNPDU(const Ipv6Vmac& source, const Ipv6Vmac& destination) {
  header_ = {.function = Bvll6Function::originalUnicastNpdu, .source = source, .target = destination};
}

void BACnetIPv6Packet::SetOriginalBroadcastNPDU(const Ipv6Vmac& source) {
  header_ = {.function = Bvll6Function::originalBroadcastNpdu, .source = source};
}

size_t BACnetIPv6Packet::Decode(Octets input, BACnetStackErrorContainer& error) {
  if (input.empty()) return Reject(error, RejectReason::other, "Invalid parameters");
  Reset();
  if (const size_t length = BACnetPacket::Decode(input, error)) return length;
  return Log().Error("Unable to decode the rest of the packet");
}

// The header is written last, when the length is known.
size_t BACnetIPv6Packet::Encode(MutableOctets output, BACnetStackErrorContainer& error) const {
  if (output.empty()) return Abort(error, AbortReason::other, "Invalid parameters");
  if (!IsValid()) return Abort(error, AbortReason::other, "Invalid object");
  if (!header_) {
    return Abort(error, AbortReason::other,
                 "The BVLL-IPv6 function is not set: the packet is neither an Original-Unicast-NPDU nor an "
                 "Original-Broadcast-NPDU");
  }
  const size_t headerLength = BACnetIPv6BVLL::GetHeaderLength(header_->function);
  if (headerLength >= output.size()) {
    return Abort(error, AbortReason::bufferOverflow, "No room in the buffer for the BVLL-IPv6 header");
  }
  const size_t npduLength = BACnetPacket::Encode(output.subspan(headerLength), error);
  if (npduLength == 0) return Log().Error("Error occurred while encoding the NPDU and APDU");
  if (BACnetIPv6BVLL::Encode(*header_, npduLength, output) == 0) {
    return Abort(error, AbortReason::other, "Error occurred while encoding the BVLL-IPv6 header");
  }
  return headerLength + npduLength;
}

std::unique_ptr<BACnetPacket> BACnetIPv6Packet::Clone() const {
  auto clone = TryMake<BACnetIPv6Packet>();
  if (!clone) return Log().Error("Out of memory when cloning BACnetIPv6Packet");
  clone->CopyMessageFrom(*this);
  clone->header_ = header_;
  return clone;
}

void BACnetIPv6Packet::Reset() {
  BACnetPacket::Reset();
  header_.reset();
  SetMaxApduLength(kMaxApduLength);
}

}  // namespace QVRBACnetStack
