/*
 * Builds, checks and decodes event notifications, with one body shared by a confirmed and an
 * unconfirmed message. Both schemas take their fields from kBody, and both message setters run
 * through Fill. The rule that an acknowledgement carries no ack-required, from-state or event
 * values sits in the body's IsValid; the confirmed form rejects input that breaks it, while the
 * unconfirmed form keeps the decoded members but marks itself invalid. Event values are cloned, so
 * a request owns its own.
 */
#include "stack/services/events/BACnetEventNotificationRequest.h"

#include <optional>

#include "stack/encoding/Allocation.h"

#include "stack/encoding/codec/Fields.h"
#include "stack/services/events/BACnetStackEventNotificationParameters.h"
#include "stack/services/events/ReservedCharacterSet.h"

namespace QVRBACnetStack {

BACnetEventNotificationRequest& BACnetEventNotificationRequest::operator=(const BACnetEventNotificationRequest& other) {
  if (this == &other) return *this;
  // Made whole before anything changes, its event values too; the rest of the assignment moves what it made.
  std::optional<BACnetEventNotificationRequest> copy;
  // A copy can come out without its event values although TryAllocate succeeded, so their presence
  // is compared as well; on either failure this request stays as it was.
  if (!TryAllocate([&] { copy.emplace(other); }) || copy->HasEventValues() != other.HasEventValues()) {
    Log().Named("QVRBACnetStack::BACnetEventNotificationRequest::operator =").Error("Out of memory");
    return *this;
  }
  // Picks the move assignment, since the argument is an rvalue, so this operator does not call
  // itself.
  return *this = std::move(*copy);
}
namespace {

using Body = BACnetEventNotificationRequest;

// A field is written under the context tag that it carries, which its setter gives it.
constexpr uint8_t kInitiatingDeviceTag = 1;
constexpr uint8_t kEventObjectTag = 2;
constexpr uint8_t kMessageTextTag = 7;
constexpr const char* kDecodeFailed = "Failed to decode the event notification request";

// Gives the refused fields of both setters the same wording, for example "failed to set the
// timestamp when setting the EventNotificationRequest".
Failed RefuseField(const char* name, const LogSite& site = {}) {
  return site.Error("failed to set the %s when setting the EventNotificationRequest", name);
}

// Clears the message, fills it from the values, and clears it again if a field is refused, so that
// no half-set message is left behind.
template <class Message>
bool Fill(Message& message, const Body::Values& values, const char* failed, const LogSite& site = {}) {
  message.Reset();
  // The values setter does not test how the fields fit together, so the body's rule is applied
  // before the message is marked valid. An ackNotification given a fromState has each field
  // accepted, yet returns false here.
  if (message.SetEventNotificationRequest(values)) return message.Body::IsValid() && message.MarkValid();
  message.Reset();
  return site.Error("%s", failed);
}

}  // namespace

// SEQUENCE { process-identifier [0] Unsigned32, initiating-device-identifier [1] BACnetObjectIdentifier,
//     event-object-identifier [2] BACnetObjectIdentifier, timestamp [3] BACnetTimeStamp,
//     notification-class [4] Unsigned, priority [5] Unsigned8, event-type [6] BACnetEventType,
//     message-text [7] CharacterString OPTIONAL, notify-type [8] BACnetNotifyType, ack-required [9] BOOLEAN OPTIONAL,
//     from-state [10] BACnetEventState OPTIONAL, to-state [11] BACnetEventState,
//     event-values [12] BACnetNotificationParameters OPTIONAL }
constinit const Schema Body::kBody{
    .name = "BACnetEventNotificationRequest",
    .fields = {
        Context<&Body::processIdentifier_>(0, "ProcessIdentifier").LoggedAs("processIdentifier"),
        Context<&Body::initiatingDeviceIdentifier_>(kInitiatingDeviceTag, "InitiatingDeviceIdentifier")
            .LoggedAs("initiatingDeviceIdentifier")
            .DeviceOnly("initiatingDeviceIdentifier has object type=[%u], not Device"),
        Context<&Body::eventObjectIdentifier_>(kEventObjectTag, "EventObjectIdentifier")
            .LoggedAs("eventObjectIdentifier"),
        Context<&Body::timestamp_>(3, "Timestamp").LoggedAs("timestamp"),
        Context<&Body::notificationClass_>(4, "NotificationClass").LoggedAs("notificationClass"),
        Context<&Body::priority_>(5, "Priority")
            .LoggedAs("priority")
            .AtMost(UINT8_MAX, "Priority [%u] is outside the Unsigned8 range 0-255"),
        Context<&Body::eventType_>(6, "")
            .LoggedAs("eventType")
            .AtMost(UINT16_MAX, "Event Type [%u] is outside the range 0-65535"),
        Context<&Body::messageText_>(kMessageTextTag, "MessageText",
                                     "Failed to decode optional messageText (present but malformed)",
                                     "Failed to encode messageText")
            .StrictlyOptionalBeforeAnyTag()
            .DecodedBy<&Body::ReadMessageText>(),
        Context<&Body::notifyType_>(8, "")
            .LoggedAs("notifyType")
            .AtMost(static_cast<uint32_t>(NotifyType::ackNotification),
                    {"Notify Type [%u] is not a defined BACnetNotifyType", RejectReason::undefinedEnumeration}),
        Context<&Body::ackRequired_>(9, "AckRequired", "Failed to decode optional ackRequired (present but malformed)",
                                     "Failed to encode ackRequired")
            .StrictlyOptionalBeforeAnyTag(),
        Context<&Body::fromState_>(10, "FromState", "Failed to decode optional fromState (present but malformed)",
                                   "Failed to encode fromState")
            .StrictlyOptionalBeforeAnyTag()
            .AtMost(UINT16_MAX, "From State [%u] is outside the range 0-65535"),
        Context<&Body::toState_>(11, "ToState")
            .LoggedAs("toState")
            .AtMost(UINT16_MAX, "To State [%u] is outside the range 0-65535"),
        Context<&Body::eventValues_>(12, "EventValues", "Failed to decode optional eventValues (present but malformed)",
                                     "Failed to encode eventValues")
            .StrictlyOptionalBeforeAnyTag()
            .Records(UnlessSet(RejectReason::invalidTag)),
    }};

// The check is listed after the body's fields because it weighs the notify type against fields
// that follow it on the wire.
constinit const Schema BACnetConfirmedEventNotificationRequest::kSchema{
    .name = "BACnetConfirmedEventNotificationRequest",
    .datatype = Datatype::confirmedEventNotificationRequest,
    .cloneFailed = "Out of memory when cloning %s",
    .fields = {FieldsOf(kBody, kDecodeFailed), Check<&BACnetConfirmedEventNotificationRequest::CheckNotifyType>()}};

// Has no check of its own: the same conflict is handled in Decode, which still reports the length
// read.
constinit const Schema BACnetUnconfirmedEventNotificationRequest::kSchema{
    .name = "BACnetUnconfirmedEventNotificationRequest",
    .datatype = Datatype::unconfirmedEventNotificationRequest,
    .cloneFailed = "Out of memory when cloning %s",
    .fields = {FieldsOf(kBody, kDecodeFailed)}};

// Starts from an empty request, so optional fields of an earlier call cannot linger. It stops at
// the first refused field, leaving those before it set, and does not judge the whole: that is left
// to IsValid.
bool BACnetEventNotificationRequest::SetEventNotificationRequest(const Values& values) {
  *this = {};
  SetProcessIdentifier(values.processIdentifier);
  if (!SetInitiatingDeviceIdentifier(values.initiatingDevice)) return RefuseField("initiatingDeviceIdentifier");
  if (!SetEventObjectIdentifier(values.eventObjectType, values.eventObjectInstance)) {
    return RefuseField("eventObjectIdentifier");
  }
  if (!SetTimestamp(values.timestamp)) return RefuseField("timestamp");
  SetNotificationClass(values.notificationClass);
  SetPriority(values.priority);
  SetEventType(values.eventType);
  if (values.messageText && !SetMessageText(*values.messageText, values.messageTextCharacterSet)) {
    return RefuseField("messageText");
  }
  SetNotifyType(values.notifyType);
  if (values.ackRequired) SetAckRequired(*values.ackRequired);
  if (values.fromState) SetFromState(*values.fromState);
  SetToState(values.toState);
  if (values.eventValues && !SetEventValues(*values.eventValues)) return RefuseField("eventValues");
  return true;
}

// Sets the common fields through the other overload, then adds the optional ones itself, because
// here the text goes in without the length cap and the event values come as a bare arm.
bool BACnetEventNotificationRequest::SetEventNotificationRequest(
    uint32_t processIdentifier, uint32_t initiatingDevice, uint8_t priority, bool ackRequired,
    const BACnetStackEventNotificationParameters& parameters) {
  const Values common{.processIdentifier = processIdentifier,
                      .initiatingDevice = initiatingDevice,
                      .eventObjectType = parameters.eventObjectType,
                      .eventObjectInstance = parameters.eventObjectInstance,
                      .timestamp = parameters.timestamp,
                      .notificationClass = parameters.notificationClass,
                      .priority = priority,
                      .eventType = parameters.eventType,
                      .notifyType = parameters.notifyType,
                      .toState = parameters.toState};
  if (!SetEventNotificationRequest(common)) return false;

  // The flag lets an empty text be sent as present; a non-empty text counts even when the flag is
  // not set.
  const bool hasText = parameters.hasMessageText || !parameters.messageText.empty();
  if (hasText && !messageText_.SetValueWithoutLengthCap(parameters.messageText, parameters.messageTextCharacterSet)) {
    return RefuseField("messageText");
  }
  // An acknowledgement stops here: the ackRequired argument, the from-state and the event values
  // are ignored, as IsValid would refuse a request that held them.
  if (parameters.notifyType == NotifyType::ackNotification) return IsValid();

  SetAckRequired(ackRequired);
  if (parameters.fromState) SetFromState(*parameters.fromState);
  if (parameters.eventValues && !SetEventValuesArm(*parameters.eventValues)) return RefuseField("eventValues");
  return IsValid();
}

// The object type is fixed to device, so callers pass the instance alone.
bool BACnetEventNotificationRequest::SetInitiatingDeviceIdentifier(uint32_t instance) {
  if (initiatingDeviceIdentifier_.SetValue(ObjectType::device, instance)) {
    initiatingDeviceIdentifier_.SetContextTagNumber(kInitiatingDeviceTag);
    return true;
  }
  return Log().Error("failed to set the initiatingDeviceIdentifier: instance=[%u] is out of range", instance);
}

bool BACnetEventNotificationRequest::SetEventObjectIdentifier(ObjectType type, uint32_t instance) {
  if (eventObjectIdentifier_.SetValue(type, instance)) {
    eventObjectIdentifier_.SetContextTagNumber(kEventObjectTag);
    return true;
  }
  return Log().Error("failed to set the eventObjectIdentifier: type=[%u] instance=[%u] is out of range",
                     static_cast<unsigned>(type), instance);
}

// Copies whichever of the three forms the source holds through the matching setter; a timestamp
// that holds none of them is refused.
bool BACnetEventNotificationRequest::SetTimestamp(const BACnetTimeStamp& timestamp) {
  if (timestamp.IsSequenceNumber()) return timestamp_.SetSequenceNumber(timestamp.GetSequenceNumber());
  if (timestamp.IsTime()) {
    if (!timestamp_.SetTime(timestamp.GetTime())) return Log().Error("failed to set the timestamp using a time");
    return true;
  }
  if (!timestamp.IsDatetime()) return Log().Error("invalid state of timestamp");
  const BACnetDateTime& datetime = timestamp.GetDatetime();
  if (!timestamp_.SetDatetime(datetime.GetDate(), datetime.GetTime())) {
    return Log().Error("failed to set the timestamp using a datetime");
  }
  return true;
}

bool BACnetEventNotificationRequest::SetMessageText(std::string_view text, CharacterSet set) {
  if (!messageText_.SetValue(text, set)) return Log().Error("failed to set the messageText");
  messageText_.SetContextTagNumber(kMessageTextTag);
  return true;
}

bool BACnetEventNotificationRequest::SetEventValues(const BACnetNotificationParameters& eventValues) {
  const BACnetNotificationParametersBase* arm = eventValues.GetNotificationParameters();
  // The wrapper has to be valid and an arm present before the arm is dereferenced and cloned.
  if (!eventValues.IsValid() || !arm) return Log().Error("eventValues are not valid");
  return SetEventValuesArm(*arm);
}

// Shared by SetEventValues and the overload that takes parameters; either way a failure is logged
// under the name SetEventValues.
bool BACnetEventNotificationRequest::SetEventValuesArm(const BACnetNotificationParametersBase& arm) {
  // A clone that memory could not make whole is no copy of a valid arm: the request keeps what it held.
  std::unique_ptr<BACnetNotificationParametersBase> clone = CloneOf(arm);
  // The tests run left to right, so eventValues_ is touched only once the clone exists and is
  // valid if its source is. The move then hands over ownership.
  if (!clone || (arm.IsValid() && !clone->IsValid()) ||
      !eventValues_.SetNotificationParametersAndTakeControl(std::move(clone))) {
    return Log()
        .Named("QVRBACnetStack::BACnetEventNotificationRequest::SetEventValues")
        .Error("failed to set the eventValues");
  }
  return true;
}

bool BACnetEventNotificationRequest::HasOutOfRangeDateOrTime() const {
  const BACnetNotificationParametersBase* arm = eventValues_.GetNotificationParameters();
  // The arm counts only while event values are present, and the null test guards the call.
  return timestamp_.IsOutOfRange() || (HasEventValues() && arm && arm->HasOutOfRangeDateOrTime());
}

// Works from the members on each call. Nine fields are required; the message text plays no part.
// An ackNotification with all nine valid still fails if it also has a fromState, whereas the same
// fields with another notify type pass.
bool BACnetEventNotificationRequest::IsValid() const {
  const bool isComplete = processIdentifier_.IsValid() && initiatingDeviceIdentifier_.IsValid() &&
                          eventObjectIdentifier_.IsValid() && timestamp_.IsValid() && notificationClass_.IsValid() &&
                          priority_.IsValid() && eventType_.IsValid() && notifyType_.IsValid() && toState_.IsValid();
  const bool describesTransition = HasAckRequired() || HasFromState() || HasEventValues();
  return isComplete && !(GetNotifyType() == NotifyType::ackNotification && describesTransition);
}

bool BACnetEventNotificationRequest::ReadMessageText(FieldReader& reader) {
  // A text skipped for its reserved character set counts as read; otherwise the field is tried as
  // an optional one, so its absence is no failure.
  return SkipReservedCharacterSet(reader, messageText_, kMessageTextTag, "messageText", "13.8.2, 13.9.2",
                                  Log().Named("QVRBACnetStack::BACnetEventNotificationRequest::Decode")) ||
         reader.ReadOptional(messageText_, kMessageTextTag);
}

bool BACnetConfirmedEventNotificationRequest::SetConfirmedEventNotificationRequest(const Values& values) {
  return Fill(*this, values, "failed to set the eventNotificationRequest");
}

bool BACnetConfirmedEventNotificationRequest::CheckNotifyType(FieldReader& reader) {
  // The qualified call applies the body's own rule, which does not depend on the message having
  // been marked valid.
  if (Body::IsValid()) return true;
  return Reject({reader.GetError(), Log().InClass(typeid(*this), "Decode")}, RejectReason::inconsistentParameters,
                "The event notification request carries parameters its Notify Type does not allow");
}

bool BACnetUnconfirmedEventNotificationRequest::SetUnconfirmedEventNotificationRequest(const Values& values) {
  return Fill(*this, values, "Failed to set the eventNotificationRequest");
}

// More tolerant than the confirmed form: a conflict between the notify type and the other fields
// does not fail the decoding. The caller gets the length and the members, and has to look at
// validity to notice.
size_t BACnetUnconfirmedEventNotificationRequest::Decode(Octets input, BACnetStackErrorContainer& error) {
  const size_t length = NotificationRequest::Decode(input, error);
  // Zero means that the inherited decoding failed, so there is nothing left to judge.
  if (length == 0 || Body::IsValid()) return length;
  Log().Error(
      "Non-conformant unconfirmed event notification: an ACK_NOTIFICATION carries AckRequired/From State/Event Values "
      "(cl. 13.9 mirror of cl. 13.8.1.1.10-13); decoded as sent");
  // Comes after the inherited decoding, so that its outcome cannot override the mark. This branch
  // leaves the error container alone: the mark and the log entry are its only signs.
  MarkInvalid();
  return length;
}

}  // namespace QVRBACnetStack
