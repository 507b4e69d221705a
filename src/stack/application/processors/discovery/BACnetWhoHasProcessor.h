#pragma once

#include <optional>

#include "stack/apdu/BACnetUnconfirmedRequestPDU.h"
#include "stack/application/ServiceContext.h"
#include "stack/services/discovery/BACnetWhoHasRequest.h"

namespace QVRBACnetStack {

// Answers a Who-Has with an I-Have when the device holds the object (clause 16.9).
class BACnetWhoHasProcessor {
 public:
  static void Process(const ServiceContext& context, const BACnetWhoHasRequest& request,
                      BACnetUnconfirmedRequestPDU& answer);

  // Nothing, and no log line, for an object that the device does not hold.
  static std::optional<BACnetPrimitiveCharSTRING> GetObjectNameUsingObjectIdentifier(const ServiceContext& context,
                                                                                     BACnetObjectIdentifier object);
};

}  // namespace QVRBACnetStack
