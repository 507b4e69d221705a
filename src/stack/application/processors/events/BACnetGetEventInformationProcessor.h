#pragma once

#include "stack/apdu/BACnetComplexACKPDU.h"
#include "stack/application/ServiceContext.h"
#include "stack/services/events/BACnetGetEventInformationRequest.h"

namespace QVRBACnetStack {

// Clause 13.12: the objects that are not normal or await an acknowledgment, a page at a time.
class BACnetGetEventInformationProcessor {
 public:
  static bool Process(const ServiceContext& context, const BACnetGetEventInformationRequest& request,
                      BACnetComplexACKPDU& answer);
};

}  // namespace QVRBACnetStack
