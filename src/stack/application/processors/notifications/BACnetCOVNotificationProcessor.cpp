#include "stack/application/processors/notifications/BACnetCOVNotificationProcessor.h"

namespace QVRBACnetStack {

bool BACnetCOVNotificationProcessor::Process(const ServiceContext& context,
                                             const BACnetCOVNotificationRequest& notification) {
  if (notification.GetPropertyValueCount() != 0) return true;
  return Reject(context.error, RejectReason::missingRequiredParameter, "listOfValues is empty");
}

bool BACnetCOVNotificationProcessor::ProcessMultiple(const ServiceContext& context,
                                                     const BACnetCOVNotificationMultipleRequest& notification) {
  if (notification.GetCovNotificationCount() == 0) {
    return Reject(context.error, RejectReason::missingRequiredParameter, "listOfCovNotifications is empty");
  }
  for (const BACnetCovNotification& ofObject : notification.GetCovNotifications()) {
    if (ofObject.GetCovValueCount() != 0) continue;
    return Reject(context.error, RejectReason::missingRequiredParameter, "a COV Notification's listOfValues is empty");
  }
  return true;
}

}  // namespace QVRBACnetStack
