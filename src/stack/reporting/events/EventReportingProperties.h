#pragma once

#include "stack/encoding/BACnetObjectIdentifier.h"
#include "stack/objects/PropertyAccess.h"
#include "stack/reporting/events/EventTransition.h"
#include "stack/types/time/BACnetTimeStamp.h"

namespace QVRBACnetStack {

// The properties that every object which reports events has, whether or not it runs an algorithm.
struct EventReportingProperties {
  EventReportingProperties() { ForgetTransitions(); }

  PropertyResult Read(const PropertyRead& read) const;
  // Notification_Class, Event_Enable and Notify_Type. What Event_Detection_Enable does is up to the owner.
  PropertyResult Write(const PropertyWrite& write);

  // As if none had ever happened.
  void ForgetTransitions();
  void FollowNotificationClass(BACnetObjectIdentifier from, BACnetObjectIdentifier to);

  uint32_t notificationClass = BACnetObjectIdentifier::kNoInstance;
  NotifyType notifyType = NotifyType::alarm;
  TransitionFlags eventEnable{};
  TransitionFlags ackedTransitions{};
  ByTransition<BACnetTimeStamp> eventTimeStamps;
  bool eventDetectionEnable = false;
};

}  // namespace QVRBACnetStack
