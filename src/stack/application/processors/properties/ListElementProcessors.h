/*
 * Declares the processors for adding and removing list elements. Both return false on failure,
 * with the reason in the context's error record.
 */
#pragma once

#include "stack/application/ServiceContext.h"
#include "stack/services/properties/BACnetListElementRequest.h"

namespace QVRBACnetStack {

// Clause 15.1.
class BACnetAddListElementProcessor {
 public:
  static bool Process(const ServiceContext& context, const BACnetListElementRequest& request);
};

// Clause 15.2.
class BACnetRemoveListElementProcessor {
 public:
  static bool Process(const ServiceContext& context, const BACnetListElementRequest& request);
};

}  // namespace QVRBACnetStack
