#pragma once

#include <optional>
#include <string_view>

#include "stack/encoding/primitives/BACnetPrimitiveBOOL.h"
#include "stack/encoding/primitives/BACnetPrimitiveCharSTRING.h"
#include "stack/encoding/primitives/BACnetPrimitiveObjectIdentifier.h"
#include "stack/services/NotificationRequest.h"
#include "stack/types/events/notification/BACnetNotificationParameters.h"
#include "stack/types/time/BACnetTimeStamp.h"

namespace QVRBACnetStack {

struct BACnetStackEventNotificationParameters;

// A transition of an object's event state, or its acknowledgment: the body of both event notifications (clauses 13.8
// and 13.9). None of its setters changes the validity of the message that it is part of.
class BACnetEventNotificationRequest {
 public:
  // Every parameter, for a caller that has them one by one. It owns nothing.
  struct Values {
    uint32_t processIdentifier = 0;
    uint32_t initiatingDevice = 0;
    ObjectType eventObjectType{};
    uint32_t eventObjectInstance = 0;
    const BACnetTimeStamp& timestamp;
    uint32_t notificationClass = 0;
    uint8_t priority = 0;
    EventType eventType{};
    std::optional<std::string_view> messageText = {};
    CharacterSet messageTextCharacterSet = CharacterSet::utf8;
    NotifyType notifyType{};
    std::optional<bool> ackRequired = {};
    std::optional<EventState> fromState = {};
    EventState toState{};
    const BACnetNotificationParameters* eventValues = nullptr;
  };

  // Polymorphic, so that a line of a step of its decoding names the message that it is the body of.
  BACnetEventNotificationRequest() = default;
  BACnetEventNotificationRequest(const BACnetEventNotificationRequest&) = default;
  BACnetEventNotificationRequest(BACnetEventNotificationRequest&&) = default;
  // When memory cannot hold the copy, which it says, the request stays as it was.
  BACnetEventNotificationRequest& operator=(const BACnetEventNotificationRequest& other);
  BACnetEventNotificationRequest& operator=(BACnetEventNotificationRequest&&) = default;
  virtual ~BACnetEventNotificationRequest() = default;

  // Sets all that is given, whatever the notify type; true when nothing was refused.
  bool SetEventNotificationRequest(const Values& values);
  // Leaves out what an acknowledgment must not carry, takes a text of any length, and answers IsValid.
  bool SetEventNotificationRequest(uint32_t processIdentifier, uint32_t initiatingDevice, uint8_t priority,
                                   bool ackRequired, const BACnetStackEventNotificationParameters& parameters);

  bool SetProcessIdentifier(uint32_t process) { return processIdentifier_.SetValue(process); }
  bool SetInitiatingDeviceIdentifier(uint32_t instance);
  bool SetEventObjectIdentifier(ObjectType type, uint32_t instance);
  bool SetTimestamp(const BACnetTimeStamp& timestamp);
  bool SetNotificationClass(uint32_t notificationClass) { return notificationClass_.SetValue(notificationClass); }
  bool SetPriority(uint8_t priority) { return priority_.SetValue(priority); }
  bool SetEventType(EventType eventType) { return eventType_.SetValue(eventType); }
  // Refuses a text of more than 255 octets.
  bool SetMessageText(std::string_view text, CharacterSet set = CharacterSet::utf8);
  bool SetNotifyType(NotifyType notifyType) { return notifyType_.SetValue(notifyType); }
  bool SetAckRequired(bool ackRequired) { return ackRequired_.SetValue(ackRequired); }
  bool SetFromState(EventState state) { return fromState_.SetValue(state); }
  bool SetToState(EventState state) { return toState_.SetValue(state); }
  // Keeps a copy.
  bool SetEventValues(const BACnetNotificationParameters& eventValues);

  uint32_t GetProcessIdentifier() const { return processIdentifier_.GetValue(); }
  uint32_t GetInitiatingDeviceIdentifier() const { return initiatingDeviceIdentifier_.GetInstance(); }
  ObjectType GetEventObjectType() const { return eventObjectIdentifier_.GetObjectType(); }
  uint32_t GetEventObjectInstance() const { return eventObjectIdentifier_.GetInstance(); }
  const BACnetTimeStamp& GetTimestamp() const { return timestamp_; }
  uint32_t GetNotificationClass() const { return notificationClass_.GetValue(); }
  uint8_t GetPriority() const { return static_cast<uint8_t>(priority_.GetValue()); }
  EventType GetEventType() const { return eventType_.Get(); }
  bool HasMessageText() const { return messageText_.IsValid(); }
  const std::string& GetMessageText() const { return messageText_.GetValue(); }
  size_t GetMessageTextLength() const { return messageText_.GetLength(); }
  CharacterSet GetMessageTextEncoding() const { return messageText_.GetEncoding(); }
  NotifyType GetNotifyType() const { return notifyType_.Get(); }
  bool HasAckRequired() const { return ackRequired_.IsValid(); }
  bool GetAckRequired() const { return ackRequired_.GetValue(); }
  bool HasFromState() const { return fromState_.IsValid(); }
  EventState GetFromState() const { return fromState_.Get(); }
  EventState GetToState() const { return toState_.Get(); }
  bool HasEventValues() const { return eventValues_.IsValid(); }
  const BACnetNotificationParameters& GetEventValues() const { return eventValues_; }

  // Whether the time stamp or the event values were decoded with date or time octets outside their ranges.
  bool HasOutOfRangeDateOrTime() const;
  // Every required parameter is there, and an acknowledgment has no Ack Required, From State or Event Values.
  bool IsValid() const;

 protected:
  static const Schema kBody;

 private:
  bool SetEventValuesArm(const BACnetNotificationParametersBase& arm);
  bool ReadMessageText(FieldReader& reader);

  BACnetPrimitiveUINT processIdentifier_;
  BACnetPrimitiveObjectIdentifier initiatingDeviceIdentifier_;
  BACnetPrimitiveObjectIdentifier eventObjectIdentifier_;
  BACnetTimeStamp timestamp_;
  BACnetPrimitiveUINT notificationClass_;
  BACnetPrimitiveUINT priority_;
  BACnetEventType eventType_;
  BACnetPrimitiveCharSTRING messageText_;
  BACnetNotifyType notifyType_;
  BACnetPrimitiveBOOL ackRequired_;
  BACnetEventState fromState_;
  BACnetEventState toState_;
  BACnetNotificationParameters eventValues_;
};

// For both messages: after filling the body through its own setters, call MarkValid.
class BACnetConfirmedEventNotificationRequest final
    : public NotificationRequest<
          ConfirmedRequest<BACnetConfirmedEventNotificationRequest, ConfirmedService::confirmedEventNotification>,
          BACnetEventNotificationRequest> {
 public:
  static const Schema kSchema;

  // Answers the new validity, which is the body's. A refusal leaves the message reset.
  bool SetConfirmedEventNotificationRequest(const Values& values);

 private:
  bool CheckNotifyType(FieldReader& reader);
};

class BACnetUnconfirmedEventNotificationRequest final
    : public NotificationRequest<UnconfirmedRequest<BACnetUnconfirmedEventNotificationRequest,
                                                    UnconfirmedService::unconfirmedEventNotification>,
                                 BACnetEventNotificationRequest> {
 public:
  static const Schema kSchema;

  // Answers the new validity, which is the body's. A refusal leaves the message reset.
  bool SetUnconfirmedEventNotificationRequest(const Values& values);

  // An acknowledgment that carries too much answers its length, but leaves the message invalid.
  size_t Decode(Octets input, BACnetStackErrorContainer& error) override;
};

}  // namespace QVRBACnetStack
