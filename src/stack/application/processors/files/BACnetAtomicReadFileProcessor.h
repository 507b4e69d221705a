#pragma once

#include "stack/apdu/BACnetComplexACKPDU.h"
#include "stack/application/ServiceContext.h"
#include "stack/services/files/BACnetAtomicReadFileRequest.h"

namespace QVRBACnetStack {

// Clause 14.1. It checks the request against the File object, and has the host read the content.
class BACnetAtomicReadFileProcessor {
 public:
  static bool Process(const ServiceContext& context, const BACnetAtomicReadFileRequest& request,
                      BACnetComplexACKPDU& answer);
};

}  // namespace QVRBACnetStack
