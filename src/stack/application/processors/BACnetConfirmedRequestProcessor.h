#pragma once

#include <memory>

#include "stack/apdu/BACnetConfirmedRequestPDU.h"
#include "stack/application/ServiceContext.h"

namespace QVRBACnetStack {

// Hands a confirmed request to the processor of its service.
class BACnetConfirmedRequestProcessor {
 public:
  // The answer to send, unless the context's error record is filled. Null when the processor has sent its own.
  static std::unique_ptr<BACnetPDU> Process(const ServiceContext& context, const BACnetConfirmedRequestPDU& request);
};

}  // namespace QVRBACnetStack
