#pragma once

#include "stack/apdu/BACnetUnconfirmedRequestPDU.h"
#include "stack/application/ServiceContext.h"
#include "stack/services/discovery/BACnetYouAreRequest.h"

namespace QVRBACnetStack {

// Takes the instance and the MAC address that a You-Are gives this device, and answers with an I-Am (clause 16.11.4).
class BACnetYouAreProcessor {
 public:
  static void Process(const ServiceContext& context, const BACnetYouAreRequest& request,
                      BACnetUnconfirmedRequestPDU& answer);

  // The instance 4194303 makes the device unconfigured. The host may refuse; a failure changes nothing.
  static bool AssignDeviceInstance(const ServiceContext& context, uint32_t instance);
};

}  // namespace QVRBACnetStack
