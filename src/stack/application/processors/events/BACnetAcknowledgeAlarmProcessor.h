#pragma once

#include "stack/application/ServiceContext.h"
#include "stack/services/events/BACnetAcknowledgeAlarmRequest.h"

namespace QVRBACnetStack {

// Clause 13.5. It sends its Simple-ACK itself, so that this goes out before the ACK_NOTIFICATION.
class BACnetAcknowledgeAlarmProcessor {
 public:
  static bool Process(const ServiceContext& context, const BACnetAcknowledgeAlarmRequest& request);
};

}  // namespace QVRBACnetStack
