#pragma once

#include "stack/application/ServiceContext.h"
#include "stack/services/discovery/BACnetIAmRequest.h"
#include "stack/services/discovery/BACnetIHaveRequest.h"
#include "stack/services/discovery/BACnetWhoAmIRequest.h"

namespace QVRBACnetStack {

// What other devices announce of themselves. None of it is answered.

class BACnetIAmProcessor {
 public:
  // Tells the host.
  static void Process(const ServiceContext& context, const BACnetIAmRequest& iAm);

  // For every I-Am, whether or not the device executes the service. What the default device hears, it passes on to the
  // devices that are hosted with it.
  static void UpdateAddressBindings(const ServiceContext& context, const BACnetIAmRequest& iAm);
};

class BACnetIHaveProcessor {
 public:
  // Tells the host.
  static void Process(const ServiceContext& context, const BACnetIHaveRequest& iHave);
};

class BACnetWhoAmIProcessor {
 public:
  // This stack assigns no instances.
  static void Process(const ServiceContext&, const BACnetWhoAmIRequest&) {}
};

}  // namespace QVRBACnetStack
