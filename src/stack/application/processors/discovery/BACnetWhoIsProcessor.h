#pragma once

#include "stack/apdu/BACnetUnconfirmedRequestPDU.h"
#include "stack/application/ServiceContext.h"
#include "stack/services/discovery/BACnetWhoIsRequest.h"

namespace QVRBACnetStack {

// Answers a Who-Is with an I-Am, or with a Who-Am-I while the device has no instance (clauses 16.10 and 19.7).
class BACnetWhoIsProcessor {
 public:
  static void Process(const ServiceContext& context, const BACnetWhoIsRequest& request,
                      BACnetUnconfirmedRequestPDU& answer);
};

}  // namespace QVRBACnetStack
