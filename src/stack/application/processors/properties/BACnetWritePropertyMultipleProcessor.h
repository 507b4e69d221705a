#pragma once

#include <memory>

#include "stack/apdu/BACnetPDU.h"
#include "stack/application/ServiceContext.h"
#include "stack/host/HostValues.h"
#include "stack/services/properties/BACnetWritePropertyMultipleRequest.h"
#include "stack/types/references/BACnetObjectPropertyReference.h"

namespace QVRBACnetStack {

// Clause 15.10. It stops at the first write that fails and names it; the writes before that one stay made.
class BACnetWritePropertyMultipleProcessor {
 public:
  // The answer. Null when memory runs out.
  static std::unique_ptr<BACnetPDU> Process(const ServiceContext& context,
                                            const BACnetWritePropertyMultipleRequest& request);

 private:
  static std::unique_ptr<BACnetPDU> BuildWritePropertyMultipleErrorPDU(
      uint8_t invokeId, ErrorAnswer error, const BACnetObjectPropertyReference& firstFailedWriteAttempt);
};

}  // namespace QVRBACnetStack
