#pragma once

#include "stack/application/ServiceContext.h"
#include "stack/services/events/BACnetEventNotificationRequest.h"

namespace QVRBACnetStack {

// The event notifications of other devices (clauses 13.8, 13.9): for the host, and for the device's own Event Logs and
// Notification Forwarders. It refuses none, so a confirmed one is always acknowledged.
class BACnetEventNotificationProcessor {
 public:
  static void ProcessConfirmed(const ServiceContext& context, const BACnetEventNotificationRequest& notification) {
    Process(context, notification, /*confirmed=*/true);
  }
  static void ProcessUnconfirmed(const ServiceContext& context, const BACnetEventNotificationRequest& notification) {
    Process(context, notification, /*confirmed=*/false);
  }

 private:
  static void Process(const ServiceContext& context, const BACnetEventNotificationRequest& notification,
                      bool confirmed);
};

}  // namespace QVRBACnetStack
