#include "stack/application/processors/events/BACnetAcknowledgeAlarmProcessor.h"

#include "stack/application/BACnetStackMessageGenerator.h"
#include "stack/database/BACnetDBDevice.h"
#include "stack/database/EventReporting.h"
#include "stack/host/BACnetStackCallbacks.h"
#include "stack/profile/ErrorCodeTables.h"
#include "stack/reporting/events/BACnetStackAlarmAndEventObject.h"
#include "stack/reporting/notification/BACnetStackNotificationClass.h"

namespace QVRBACnetStack {
namespace {

using Here = InProcessOf<BACnetAcknowledgeAlarmProcessor>;
using Reporting = BACnetStackAlarmAndEventObject;
using Request = BACnetAcknowledgeAlarmRequest;

}  // namespace

static const Reporting* FindReporting(const ServiceContext& context, BACnetObjectIdentifier object) {
  const auto type = static_cast<unsigned>(object.GetObjectType());
  if (!context.device.ObjectExists(object)) {
    return Error({context.error, Here()}, ErrorClass::object, ErrorCode::unknownObject,
                 "The object does not exist, objectType=[%u], objectInstance=[%u]", type, object.GetInstance());
  }
  const Reporting* state = GetAlarmAndEventTarget(context.device, object);
  if (!state) {
    return Error({context.error, Here()}, ErrorClass::object, ErrorCode::noAlarmConfigured,
                 "The object has no event reporting to acknowledge, objectType=[%u], objectInstance=[%u]", type,
                 object.GetInstance());
  }
  if (state->IsEventDetectionEnabled()) return state;
  return Error({context.error, Here()}, ErrorClass::object, ErrorCode::noAlarmConfigured,
               "Event detection is disabled for objectType=[%u], objectInstance=[%u]", type, object.GetInstance());
}

static bool CheckParameters(const ServiceContext& context, const Request& request) {
  if (!request.GetTimestamp().IsDatetime()) {
    return Error({context.error, Here()}, ErrorClass::services, ErrorCode::invalidTimestamp,
                 "The timestamp provided in the AcknowledgeAlarm message is a type that is not supported by the QVR "
                 "BACnet Stack (only supports DateTime TimeStamps).");
  }
  if (request.GetEventStateAcknowledged() <= EventState::lifeSafetyAlarm) return true;
  return Error({context.error, Here()}, ErrorClass::services, ErrorCode::invalidEventState,
               "Invalid eventStateAcknowledge parameter=[%u]",
               static_cast<unsigned>(request.GetEventStateAcknowledged()));
}

namespace {

bool IsUnspecified(const BACnetDateTime& time) {
  BACnetDateTime unspecified;
  unspecified.SetUnspecified();
  return time.IsEqual(unspecified);
}

}  // namespace

// The request must name the latest transition of its kind.
static bool CheckTransition(const ServiceContext& context, const Request& request, const Reporting& state) {
  const EventState acknowledged = request.GetEventStateAcknowledged();
  const EventTransition transition = TransitionTo(acknowledged);
  const BACnetDateTime& occurred = state.GetEventTimeStampByTransition(transition).GetDatetime();
  if (!occurred.IsEqual(request.GetTimestamp().GetDatetime())) {
    return Error(
        {context.error, Here()}, ErrorClass::services, ErrorCode::invalidTimestamp,
        "The AcknowledgeAlarm time stamp is not the time stamp of the most recent transition being acknowledged.");
  }
  if (IsUnspecified(occurred)) {
    return Error(
        {context.error, Here()}, ErrorClass::services, ErrorCode::invalidTimestamp,
        "The transition being acknowledged has not occurred (its Event_Time_Stamps entry is still unspecified).");
  }

  const EventState toState = state.GetNotificationParametersOfPreviousTransition(transition).toState;
  const bool isOffnormal = toState >= EventState::offnormal && toState <= EventState::lifeSafetyAlarm;
  if (acknowledged == toState || (acknowledged == EventState::offnormal && isOffnormal)) return true;
  return Error({context.error, Here()}, ErrorClass::services, ErrorCode::invalidEventState,
               "The 'Event State Acknowledged' does not match the 'To State' parameter of the original Event "
               "Notification message.");
}

static bool AskHost(const ServiceContext& context, const Request& request) {
  const auto& callback = context.callbacks.CallbackAcknowledgeAlarm;
  ErrorCode code = ErrorCode::success;
  if (!callback || callback(context.device.GetDeviceInstance(), request, code)) return true;

  if (code == ErrorCode::success || !IsErrorCodeForErrorPDU(code)) {
    return Error({context.error, Here()}, ErrorClass::services, ErrorCode::serviceRequestDenied,
                 "User indicated an error during CallbackAcknowledgeAlarm, but did not supply an error code - "
                 "defaulting to serviceRequestDenied");
  }
  Here().Error("User indicated an error during CallbackAcknowledgeAlarm");
  if (code == ErrorCode::serviceRequestDenied) {
    Here().Error("acknowledgementSource=[%s] is not authorized to AcknowledgeAlarm",
                 EscapeForLog(request.GetAcknowledgmentSource().GetValue()).c_str());
  }
  const bool concernsObject = code == ErrorCode::unknownObject || code == ErrorCode::noAlarmConfigured;
  return Error(context.error, concernsObject ? ErrorClass::object : ErrorClass::services, code);
}

static void SendAckNotification(const ServiceContext& context, BACnetObjectIdentifier object, const Reporting& state,
                                EventTransition transition) {
  if (!state.GetEventEnable()[transition]) {
    Here().Notice("Event_Enable is FALSE for transitionBit=[%u]; the ACK_NOTIFICATION is not distributed",
                  static_cast<unsigned>(transition));
    return;
  }
  const uint32_t classNumber = state.GetNotificationClass();
  const auto* notificationClass = context.device.FindState<BACnetStackNotificationClass>(classNumber);
  if (!notificationClass) {
    Here().Error("Notification_Class [%u] does not exist; the ACK_NOTIFICATION is not distributed", classNumber);
    return;
  }

  const Reporting::Notification& original = state.GetNotificationParametersOfPreviousTransition(transition);
  Reporting::Notification notification;
  // A text that memory cannot hold leaves no notification to distribute; the record said why.
  if (!notification.SetFields(object.GetObjectType(), object.GetInstance(), context.callbacks.Now(), classNumber,
                              original.eventType, NotifyType::ackNotification, original.toState, original.messageText,
                              original.messageTextCharacterSet, context.device.GetUtcOffset(context.callbacks))) {
    return;
  }
  BACnetStackMessageGenerator::SendEventNotificationUsingDataLink(context.callbacks, context.device, context.link,
                                                                  *notificationClass, notification, /*noAck=*/true);
}

bool BACnetAcknowledgeAlarmProcessor::Process(const ServiceContext& context, const Request& request) {
  if (!context.callbacks.CallbackGetSystemTime) {
    return Abort(context.error, AbortReason::other, "CallbackGetSystemTime does not exist");
  }
  const BACnetObjectIdentifier object = request.GetEventObjectIdentifier();
  const Reporting* reporting = FindReporting(context, object);
  if (!reporting || !CheckParameters(context, request) || !CheckTransition(context, request, *reporting)) return false;
  if (!AskHost(context, request)) return false;

  // The host may have deleted the object while it was asked.
  const EventTransition transition = TransitionTo(request.GetEventStateAcknowledged());
  Reporting* state = GetAlarmAndEventTarget(context.device, object);
  if (!state) {
    return Error(context.error, ErrorClass::device, ErrorCode::internalError,
                 "Failed to ackTransition for transitionBit=[%u]", static_cast<unsigned>(transition));
  }
  state->AckTransition(transition);
  BACnetStackMessageGenerator::SendSimpleAck(context, Request::kService);
  SendAckNotification(context, object, *state, transition);
  return true;
}

}  // namespace QVRBACnetStack
