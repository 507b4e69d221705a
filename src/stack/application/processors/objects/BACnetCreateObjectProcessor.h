#pragma once

#include "stack/apdu/BACnetComplexACKPDU.h"
#include "stack/application/ServiceContext.h"
#include "stack/services/objects/BACnetCreateObjectRequest.h"

namespace QVRBACnetStack {

// Clause 15.3. A failure leaves the device as it was, and is recorded with the number of the initial value at fault.
class BACnetCreateObjectProcessor {
 public:
  static bool Process(const ServiceContext& context, const BACnetCreateObjectRequest& request,
                      BACnetComplexACKPDU& ack);
};

}  // namespace QVRBACnetStack
