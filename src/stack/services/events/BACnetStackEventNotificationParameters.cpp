#include "stack/services/events/BACnetStackEventNotificationParameters.h"

namespace QVRBACnetStack {

BACnetStackEventNotificationParameters::BACnetStackEventNotificationParameters() {
  BACnetDateTime unspecified;
  unspecified.SetUnspecified();
  timestamp.SetDatetime(unspecified.GetDate(), unspecified.GetTime());
}

void BACnetStackEventNotificationParameters::Set(const BACnetStackEventNotificationParameters& other) {
  {
    const OwnedValue::CopyOf copying(Log());
    *this = other;
  }
  if (other.eventValues && !eventValues) {
    Log().Error("BACnetStackEventNotificationParameters::Set - out of memory cloning eventValues");
  }
}

void BACnetStackEventNotificationParameters::SetFields(ObjectType objectType, uint32_t objectInstance, int64_t now,
                                                       uint32_t ofNotificationClass, EventType ofEventType,
                                                       NotifyType ofNotifyType, EventState newState,
                                                       std::string_view text, CharacterSet textCharacterSet,
                                                       int32_t utcOffset) {
  Clear();
  eventObjectType = objectType;
  eventObjectInstance = objectInstance;
  timestamp.SetDatetime(now, utcOffset);
  notificationClass = ofNotificationClass;
  eventType = ofEventType;
  notifyType = ofNotifyType;
  toState = newState;
  messageText = text;
  messageTextCharacterSet = textCharacterSet;
  hasMessageText = !text.empty();
}

}  // namespace QVRBACnetStack
