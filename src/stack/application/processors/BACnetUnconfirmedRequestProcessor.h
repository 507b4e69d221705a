#pragma once

#include "stack/apdu/BACnetUnconfirmedRequestPDU.h"
#include "stack/application/ServiceContext.h"

namespace QVRBACnetStack {

// Hands an unconfirmed request to the processor of its service.
class BACnetUnconfirmedRequestProcessor {
 public:
  // `answer` arrives empty, and stays so unless the request calls for an I-Am, an I-Have or a Who-Am-I.
  static void Process(const ServiceContext& context, BACnetUnconfirmedRequestPDU& request,
                      BACnetUnconfirmedRequestPDU& answer);
};

}  // namespace QVRBACnetStack
