#include "stack/datalink/mstp/BACnetMSTPPacket.h"

#include "stack/encoding/Failure.h"

namespace QVRBACnetStack {

size_t BACnetMSTPPacket::Decode(Octets input, BACnetStackErrorContainer& error) {
  if (input.empty()) return Reject(error, RejectReason::other, "Invalid parameters ");
  Reset();
  if (const size_t length = BACnetPacket::Decode(input, error)) return length;
  return Log().Error("Unable to decode the rest of the packet");
}

size_t BACnetMSTPPacket::Encode(MutableOctets output, BACnetStackErrorContainer& error) const {
  if (output.empty()) return Abort(error, AbortReason::other, "Invalid parameters");
  if (!IsValid()) return Abort(error, AbortReason::other, "Invalid object");
  if (const size_t length = BACnetPacket::Encode(output, error)) return length;
  return Log().Error("Error occurred while encoding the rest of the packet");
}

std::unique_ptr<BACnetPacket> BACnetMSTPPacket::Clone() const {
  auto clone = TryMake<BACnetMSTPPacket>();
  if (!clone) return Log().Error("Out of memory when cloning BACnetMSTPPacket");
  clone->CopyMessageFrom(*this);
  return clone;
}

void BACnetMSTPPacket::Reset() {
  BACnetPacket::Reset();
  SetMaxApduLength(kMaxApduLength);
}

}  // namespace QVRBACnetStack
