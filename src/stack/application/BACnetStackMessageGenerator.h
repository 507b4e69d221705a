#pragma once

#include "stack/application/ServiceContext.h"
#include "stack/enums/ServiceChoices.h"

namespace QVRBACnetStack {

// Builds and sends the messages that a device sends outside the dispatcher's one answer to one request.
class BACnetStackMessageGenerator {
 public:
  // For a processor that has work left to do after its acknowledgement.
  static void SendSimpleAck(const ServiceContext& request, ConfirmedService service);
};

}  // namespace QVRBACnetStack
