#include "stack/encoding/primitives/BACnetPrimitiveNULL.h"

#include "stack/encoding/Failure.h"

namespace QVRBACnetStack {

BACnetPrimitiveNULL::BACnetPrimitiveNULL() : Cloneable(Datatype::null) { SetValid(true); }

size_t BACnetPrimitiveNULL::Decode(Octets input, BACnetStackErrorContainer& error) {
  Reset();
  const auto element = ReadHeader(input, error, "Can not extract Property length ");
  if (!element) return 0;
  const BACnetTag& tag = element->tag;
  const uint32_t length = tag.GetLengthValueType();
  if (tag.IsContextSpecific()) {
    if (length != 0)
      return Reject(error, RejectReason::invalidTag, "Invalid context NULL tag - expected value 0, got=[%u]", length);
  } else if (tag.GetTagNumber() != static_cast<uint8_t>(Datatype::null) || length != 0) {
    return Reject(error, RejectReason::invalidTag, "Invalid application NULL tag - expected tag number 0 and value 0");
  }
  return Accept(*element);
}

size_t BACnetPrimitiveNULL::Encode(MutableOctets output, BACnetStackErrorContainer& error) const {
  if (output.empty()) return AbortOutOfSpace(error);
  if (!IsValid()) return Abort(error, AbortReason::other, "Invalid primitive null object");
  // The application tag is one octet, so only a context tag can fail here.
  const size_t length = tag_.Encode(output);
  if (length == 0) return Abort(error, ExplainTagFailure(output), "Failed to encode a contexted null");
  return length;
}

}  // namespace QVRBACnetStack
