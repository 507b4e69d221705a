#pragma once

#include <string>
#include <string_view>

#include "stack/encoding/ICodable.h"
#include "support/Hex.h"

namespace QVRBACnetStack {

// "none", "reject 4", "abort 0" or "error 2/32".
std::string Outcome(const BACnetStackErrorContainer& error);

// The value's encoding in hex; when it fails, its Outcome.
std::string Encoded(const ICodable& value, size_t room = kMaxBufferLength);

// Whether the value decodes from all of `hex`, with nothing recorded.
bool DecodeAll(ICodable& value, std::string_view hex);

// The Outcome of a decoding that should fail; "decoded" when it does not.
std::string DecodeFailure(ICodable& value, std::string_view hex);

}  // namespace QVRBACnetStack
