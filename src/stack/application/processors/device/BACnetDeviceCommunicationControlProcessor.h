#pragma once

#include "stack/application/ServiceContext.h"
#include "stack/services/device/BACnetDeviceCommunicationControlRequest.h"

namespace QVRBACnetStack {

// Clause 16.1. Only the host can check the password, so nothing changes without its consent.
class BACnetDeviceCommunicationControlProcessor {
 public:
  static bool Process(const ServiceContext& context, const BACnetDeviceCommunicationControlRequest& request);
};

}  // namespace QVRBACnetStack
