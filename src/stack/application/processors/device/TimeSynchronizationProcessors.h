#pragma once

#include "stack/application/ServiceContext.h"
#include "stack/services/device/BACnetTimeSynchronizationRequest.h"

namespace QVRBACnetStack {

// Both have the host set its clock, and then carry the step into the device's timers and logs.

// Clause 16.7.
class BACnetTimeSynchronizationProcessor {
 public:
  static bool Process(const ServiceContext& context, const BACnetTimeSynchronizationRequest& request);
};

// Clause 16.8.
class BACnetUTCTimeSynchronizationProcessor {
 public:
  static bool Process(const ServiceContext& context, const BACnetUTCTimeSynchronizationRequest& request);
};

}  // namespace QVRBACnetStack
