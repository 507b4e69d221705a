#pragma once

#include "stack/encoding/ErrorCodes.h"
#include "stack/network/Addressing.h"

namespace QVRBACnetStack {

// What sets one BVLC function's message apart, besides its fields: its size, its names and its log lines.
struct BvllFormat {
  size_t fixedLength;
  const char* title;  // as Annex J writes it
  const char* functionName;
  const char* typeName;
  // A message that is only a header has nothing to reset: a failed decode leaves the length that the header rule left.
  bool isHeaderOnly = false;
  // A message that is only a header leaves these to the header.
  const char* tooShortToDecode = "Not enough bytes to decode BACnetBVLLBase message";
  const char* badHeader = nullptr;
  const char* noRoomToEncode = "Not enough bytes to encode BACnetBVLLBase message";
  AbortReason noRoomReason = AbortReason::segmentationNotSupported;
  // One or two lines.
  const char* noRoomForBody[2] = {};
};

// Of one of the twelve functions.
const BvllFormat& GetBvllFormat(BvllFunction function);

}  // namespace QVRBACnetStack
