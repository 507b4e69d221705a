#pragma once

#include "stack/encoding/Octets.h"

namespace QVRBACnetStack {

class BACnetUnconfirmedServiceRequest;

// Room for an I-Am or a Who-Is, with any NPDU header before it.
inline constexpr size_t kMaxProxyMessageLength = 64;

// The APDU of a request that no local device sends. Answers its length; 0 when it does not encode.
size_t EncodeUnconfirmedApdu(const BACnetUnconfirmedServiceRequest& request, MutableOctets output);

}  // namespace QVRBACnetStack
