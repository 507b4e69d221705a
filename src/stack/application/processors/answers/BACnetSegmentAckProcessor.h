#pragma once

#include "stack/apdu/FixedSizePdus.h"
#include "stack/application/ServiceContext.h"

namespace QVRBACnetStack {

// Moves on the window of a request that we are sending in segments (clause 5.4.4.2, SEGMENTED_REQUEST).
class BACnetSegmentAckProcessor {
 public:
  static void Process(const ServiceContext& context, const BACnetSegmentACKPDU& ack);
};

}  // namespace QVRBACnetStack
