#pragma once

#include "stack/reporting/events/BACnetStackAlarmAndEventObject.h"

namespace QVRBACnetStack {

class BACnetChangeOfTimerEventAlgorithm;
class BACnetDataLinkLayer;
class BACnetStackEventEnrollmentObject;

// The reaction of a device's event reporting to one changed property.
struct AlarmCheck {
  ObjectContext ContextOf(BACnetObjectIdentifier other) const { return {device, callbacks, other}; }

  // Not valid when the object does not have the property, or the read fails.
  BACnetAbstractSyntaxType Read(BACnetObjectIdentifier source, PropertyId wanted,
                                std::optional<uint32_t> arrayIndex = {}) const;
  BACnetAbstractSyntaxType Read(const BACnetDeviceObjectPropertyReference& reference) const;
  // Of the state's Notification Class; nothing when the device has no such class.
  std::optional<TransitionFlags> FindAckRequired(const BACnetStackAlarmAndEventObject& state) const;
  // To the recipients of its Notification Class.
  void Send(BACnetObjectIdentifier eventObject, BACnetStackEventNotificationParameters& notification) const;

  const BACnetStackCallbacks& callbacks;
  BACnetDBDevice& device;
  BACnetDataLinkLayer& dataLinkLayer;
  BACnetObjectIdentifier object;
  PropertyId property;
};

// Each answers whether it sent a notification.
bool RunIntrinsicReporting(const AlarmCheck& check, BACnetStackAlarmAndEventObject& state);
bool RunEventEnrollment(const AlarmCheck& check, BACnetObjectIdentifier identifier,
                        BACnetStackEventEnrollmentObject& enrollment);

// The flags that were read, else four FALSE bits. Not valid when memory runs out.
BACnetAbstractSyntaxType StatusFlagsOrDefault(BACnetAbstractSyntaxType flags);
// Null for a notification of any other event type.
ChangeOfReliability* FindChangeOfReliability(BACnetStackEventNotificationParameters& notification);

// Both take from the Timer's state, and do nothing for a Timer without one.
void FeedTimerUpdateTime(BACnetChangeOfTimerEventAlgorithm& algorithm, const ObjectContext& timer);
void FeedChangeOfTimerAlgorithm(BACnetChangeOfTimerEventAlgorithm& algorithm, const ObjectContext& timer);

}  // namespace QVRBACnetStack
