#pragma once

#include "stack/apdu/BACnetComplexACKPDU.h"
#include "stack/application/ServiceContext.h"
#include "stack/services/files/BACnetAtomicWriteFileRequest.h"

namespace QVRBACnetStack {

// Clause 14.2. It checks the request against the File object, and has the host write the content.
class BACnetAtomicWriteFileProcessor {
 public:
  static bool Process(const ServiceContext& context, const BACnetAtomicWriteFileRequest& request,
                      BACnetComplexACKPDU& answer);
};

}  // namespace QVRBACnetStack
