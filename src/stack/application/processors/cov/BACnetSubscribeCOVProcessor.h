#pragma once

#include "stack/application/ServiceContext.h"
#include "stack/services/cov/BACnetSubscribeCOVRequest.h"

namespace QVRBACnetStack {

// Both make, renew or cancel one subscription. They acknowledge it themselves, because its first notification follows.

// Clause 13.14.
class BACnetSubscribeCOVProcessor {
 public:
  static bool Process(const ServiceContext& context, const BACnetSubscribeCOVRequest& request);
};

// Clause 13.15.
class BACnetSubscribeCOVPropertyProcessor {
 public:
  static bool Process(const ServiceContext& context, const BACnetSubscribeCOVPropertyRequest& request);
};

}  // namespace QVRBACnetStack
