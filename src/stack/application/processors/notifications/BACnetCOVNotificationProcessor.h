#pragma once

#include "stack/application/ServiceContext.h"
#include "stack/services/cov/BACnetCOVNotificationMultipleRequest.h"
#include "stack/services/cov/BACnetCOVNotificationRequest.h"

namespace QVRBACnetStack {

// The COV notifications of other devices, confirmed or not. The stack subscribes to nothing, so it only refuses those
// that report no value.
class BACnetCOVNotificationProcessor {
 public:
  static bool Process(const ServiceContext& context, const BACnetCOVNotificationRequest& notification);
  static bool ProcessMultiple(const ServiceContext& context, const BACnetCOVNotificationMultipleRequest& notification);
};

}  // namespace QVRBACnetStack
