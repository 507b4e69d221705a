#pragma once

#include "stack/apdu/BACnetComplexACKPDU.h"
#include "stack/application/ServiceContext.h"
#include "stack/services/properties/BACnetReadRangeRequest.h"

namespace QVRBACnetStack {

// Clause 15.8. An answer that is too long for the requester loses items, and says that there are more.
class BACnetReadRangeProcessor {
 public:
  static bool Process(const ServiceContext& context, const BACnetReadRangeRequest& request,
                      BACnetComplexACKPDU& answer);
};

}  // namespace QVRBACnetStack
