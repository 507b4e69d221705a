#pragma once

#include "stack/apdu/BACnetComplexACKPDU.h"
#include "stack/application/ServiceContext.h"
#include "stack/services/properties/BACnetReadPropertyMultipleRequest.h"

namespace QVRBACnetStack {

// Clause 15.7. A property that cannot be read gives an error result; only an abort or a reject fails the request.
class BACnetReadPropertyMultipleProcessor {
 public:
  static bool Process(const ServiceContext& context, const BACnetReadPropertyMultipleRequest& request,
                      BACnetComplexACKPDU& answer);
};

}  // namespace QVRBACnetStack
