#include "stack/services/events/BACnetStackEventNotificationParameters.h"

#include "stack/encoding/Allocation.h"

namespace QVRBACnetStack {

BACnetStackEventNotificationParameters::BACnetStackEventNotificationParameters() {
  BACnetDateTime unspecified;
  unspecified.SetUnspecified();
  timestamp.SetDatetime(unspecified.GetDate(), unspecified.GetTime());
}

// The event values and the text are copied first, each alone, so that a copy that memory runs out for is told in
// this method's words and no exception leaves it.
void BACnetStackEventNotificationParameters::Set(const BACnetStackEventNotificationParameters& other) {
  if (this == &other) return;
  std::unique_ptr<BACnetNotificationParametersBase> values;
  if (other.eventValues) {
    values = CloneOf(*other.eventValues);
    if (!values) Log().Error("BACnetStackEventNotificationParameters::Set - out of memory cloning eventValues");
  }
  std::string text;
  if (!TryAllocate([&] { text = other.messageText; })) {
    Log().Error("BACnetStackEventNotificationParameters::Set - out of memory copying messageText");
  }
  eventObjectType = other.eventObjectType;
  eventObjectInstance = other.eventObjectInstance;
  timestamp = other.timestamp;
  notificationClass = other.notificationClass;
  eventType = other.eventType;
  notifyType = other.notifyType;
  toState = other.toState;
  messageText = std::move(text);
  messageTextCharacterSet = other.messageTextCharacterSet;
  hasMessageText = other.hasMessageText;
  fromState = other.fromState;
  eventValues.reset();
  if (values) eventValues = std::move(values);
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
