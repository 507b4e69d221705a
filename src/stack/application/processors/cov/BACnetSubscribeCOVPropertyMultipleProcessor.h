#pragma once

#include "stack/application/ServiceContext.h"
#include "stack/services/cov/BACnetSubscribeCOVPropertyMultipleRequest.h"

namespace QVRBACnetStack {

// Clause 13.16. The properties before the first that fails are subscribed, and get their first notification even
// though the answer is an error.
class BACnetSubscribeCOVPropertyMultipleProcessor {
 public:
  static bool Process(const ServiceContext& context, const BACnetSubscribeCOVPropertyMultipleRequest& request);
};

}  // namespace QVRBACnetStack
