#pragma once

#include <optional>
#include <string>

#include "stack/encoding/codec/Owned.h"
#include "stack/encoding/primitives/BACnetPrimitiveCharSTRING.h"
#include "stack/types/events/notification/BACnetNotificationParameters.h"
#include "stack/types/time/BACnetTimeStamp.h"

namespace QVRBACnetStack {

// What the notification of one transition says to all of its recipients alike. Copies are deep.
struct BACnetStackEventNotificationParameters {
  BACnetStackEventNotificationParameters();
  // Whole, or std::bad_alloc as for its text, also when memory cannot hold a copy of the event values (which says
  // so): a copy that lost them would go out as a notification without them. TryMake turns it into null.
  BACnetStackEventNotificationParameters(const BACnetStackEventNotificationParameters& other);
  BACnetStackEventNotificationParameters(BACnetStackEventNotificationParameters&&) = default;
  // A record is copied into another by Set, which answers whether memory could hold the copy.
  BACnetStackEventNotificationParameters& operator=(const BACnetStackEventNotificationParameters&) = delete;
  BACnetStackEventNotificationParameters& operator=(BACnetStackEventNotificationParameters&&) = default;
  ~BACnetStackEventNotificationParameters() = default;

  // As assignment, with a log line when the event values could not be copied. False, and the record as it was, when
  // memory cannot hold the message text.
  bool Set(const BACnetStackEventNotificationParameters& other);
  // Clears the rest. `now` is in seconds since 1970 and the offset in minutes; an empty text is no text. False, and the
  // record as it was, when memory cannot hold the text.
  bool SetFields(ObjectType objectType, uint32_t objectInstance, int64_t now, uint32_t ofNotificationClass,
                 EventType ofEventType, NotifyType ofNotifyType, EventState newState, std::string_view text,
                 CharacterSet textCharacterSet, int32_t utcOffset);
  void Clear() { *this = {}; }

  ObjectType eventObjectType{};
  uint32_t eventObjectInstance = 0;
  // A cleared record has the date and time with every field unspecified.
  BACnetTimeStamp timestamp;
  uint32_t notificationClass = 0;
  EventType eventType{};
  NotifyType notifyType{};
  EventState toState{};
  // Sent when it is not empty, or when `hasMessageText` says so.
  std::string messageText;
  CharacterSet messageTextCharacterSet = CharacterSet::utf8;
  bool hasMessageText = false;
  std::optional<EventState> fromState;
  Owned<BACnetNotificationParametersBase> eventValues;
};

}  // namespace QVRBACnetStack
