/*
 * Fills and copies the parameters of an event notification, with care for what happens when memory
 * runs out. Copy construction reports a shortage by throwing, while Set and SetFields log it and
 * answer through their result. Both of these copy the text into a local first, so a text that
 * memory cannot hold leaves the object unchanged. Event values are cloned, and a clone of valid
 * values that comes out invalid is treated as a failed one.
 */
#include "stack/services/events/BACnetStackEventNotificationParameters.h"

#include <new>
#include <optional>
#include <string>

#include "stack/encoding/Allocation.h"
#include "stack/log/BACnetStackLog.h"

namespace QVRBACnetStack {

BACnetStackEventNotificationParameters::BACnetStackEventNotificationParameters() {
  // Until a real time is set, the time stamp holds a date and time marked as unspecified.
  BACnetDateTime unspecified;
  unspecified.SetUnspecified();
  timestamp.SetDatetime(unspecified.GetDate(), unspecified.GetTime());
}

BACnetStackEventNotificationParameters::BACnetStackEventNotificationParameters(
    const BACnetStackEventNotificationParameters& other)
    : eventObjectType(other.eventObjectType),
      eventObjectInstance(other.eventObjectInstance),
      timestamp(other.timestamp),
      notificationClass(other.notificationClass),
      eventType(other.eventType),
      notifyType(other.notifyType),
      toState(other.toState),
      messageText(other.messageText),
      messageTextCharacterSet(other.messageTextCharacterSet),
      hasMessageText(other.hasMessageText),
      fromState(other.fromState),
      eventValues(other.eventValues) {
  // A clone that memory could not make whole is no copy of valid event values either.
  const bool isWhole = !other.eventValues || (eventValues && (!other.eventValues->IsValid() || eventValues->IsValid()));
  // A constructor has no result to answer with, so it throws. Absent event values need no copy,
  // invalid ones need a copy of any validity, and valid ones need a valid copy.
  if (!isWhole) throw std::bad_alloc();
}

namespace {

// The text, in memory of its own before anything is changed; nothing when memory cannot hold it.
std::optional<std::string> CopyOfText(std::string_view text) {
  std::optional<std::string> copy;
  if (!TryAllocate([&] { copy.emplace(text); })) return std::nullopt;
  return copy;
}

}  // namespace

bool BACnetStackEventNotificationParameters::Set(const BACnetStackEventNotificationParameters& other) {
  // Text and event values are both copied before the first member changes, which also keeps the
  // sources intact when other is this same object.
  std::optional<std::string> text = CopyOfText(other.messageText);
  if (!text) return Log().Error("Out of memory");
  std::unique_ptr<BACnetNotificationParametersBase> values = other.eventValues ? CloneOf(*other.eventValues) : nullptr;
  // A clone that memory could not make whole is no copy of valid event values.
  if (values && other.eventValues->IsValid() && !values->IsValid()) values.reset();
  if (other.eventValues && !values) {
    // Unlike a text that cannot be copied, this does not end the call: the other members are still
    // taken over, eventValues becomes null, and the answer is true.
    Log().Error("BACnetStackEventNotificationParameters::Set - out of memory cloning eventValues");
  }
  eventObjectType = other.eventObjectType;
  eventObjectInstance = other.eventObjectInstance;
  timestamp = other.timestamp;
  notificationClass = other.notificationClass;
  eventType = other.eventType;
  notifyType = other.notifyType;
  toState = other.toState;
  messageText = std::move(*text);
  messageTextCharacterSet = other.messageTextCharacterSet;
  hasMessageText = other.hasMessageText;
  fromState = other.fromState;
  eventValues = std::move(values);
  return true;
}

bool BACnetStackEventNotificationParameters::SetFields(ObjectType objectType, uint32_t objectInstance, int64_t now,
                                                       uint32_t ofNotificationClass, EventType ofEventType,
                                                       NotifyType ofNotifyType, EventState newState,
                                                       std::string_view text, CharacterSet textCharacterSet,
                                                       int32_t utcOffset) {
  // The copy has to come before Clear, since the view may point into this object's own
  // messageText.
  std::optional<std::string> copy = CopyOfText(text);
  if (!copy) return Log().Error("Out of memory");
  // No argument here gives fromState or eventValues, so they stay as Clear leaves them, and a
  // caller that needs them sets them after this call.
  Clear();
  eventObjectType = objectType;
  eventObjectInstance = objectInstance;
  timestamp.SetDatetime(now, utcOffset);
  notificationClass = ofNotificationClass;
  eventType = ofEventType;
  notifyType = ofNotifyType;
  toState = newState;
  messageText = std::move(*copy);
  messageTextCharacterSet = textCharacterSet;
  // An empty text counts as no text at all. The view carries its own length, so this holds even if
  // the characters behind it have changed since.
  hasMessageText = !text.empty();
  return true;
}

}  // namespace QVRBACnetStack
