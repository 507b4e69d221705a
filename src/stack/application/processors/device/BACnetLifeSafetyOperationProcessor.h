#pragma once

#include "stack/application/ServiceContext.h"
#include "stack/services/events/BACnetLifeSafetyOperationRequest.h"

namespace QVRBACnetStack {

// Clause 13.13. A host that has the callback decides; without one the stack serves its own Points and Zones.
class BACnetLifeSafetyOperationProcessor {
 public:
  static bool Process(const ServiceContext& context, const BACnetLifeSafetyOperationRequest& request);
};

}  // namespace QVRBACnetStack
