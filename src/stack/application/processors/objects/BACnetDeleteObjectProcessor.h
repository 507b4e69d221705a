#pragma once

#include "stack/application/ServiceContext.h"
#include "stack/services/objects/BACnetDeleteObjectRequest.h"

namespace QVRBACnetStack {

// Clause 15.4.
class BACnetDeleteObjectProcessor {
 public:
  static bool Process(const ServiceContext& context, const BACnetDeleteObjectRequest& request);
};

}  // namespace QVRBACnetStack
