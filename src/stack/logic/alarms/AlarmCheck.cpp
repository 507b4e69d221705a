/*
 * Starts the event reporting of a device after one property of one object has changed, and
 * supplies helpers for it. CheckForAlarmsAndEvents bundles its arguments into an AlarmCheck, runs
 * the object's own intrinsic reporting, and then offers the change to each Event Enrollment of the
 * device. The AlarmCheck reads properties, finds the Notification Class and sends; it holds
 * references, so it must not outlive the callbacks, device and data link it was built from. The
 * feed functions copy a Timer's state into a change-of-timer algorithm ahead of its evaluation.
 */
#include "stack/logic/alarms/AlarmCheck.h"

#include "stack/application/BACnetStackMessageGenerator.h"
#include "stack/database/BACnetDBDevice.h"
#include "stack/database/EventReporting.h"
#include "stack/logic/BACnetBusinessLogic.h"
#include "stack/reporting/events/BACnetStackEventEnrollmentObject.h"
#include "stack/reporting/events/EventAlgorithmInputs.h"
#include "stack/reporting/notification/BACnetStackNotificationClass.h"

namespace QVRBACnetStack {
namespace {

template <class T>
std::optional<T> ReadFromStateAs(const ObjectContext& context, PropertyId property) {
  const BACnetAbstractSyntaxType value = ReadFromObjectState(context, property);
  // The typed pointer reaches into the local value, so the result is a copy. A property that could
  // not be read and one of another type both give nullopt.
  const T* typed = value.GetAs<T>();
  return typed ? std::optional<T>(*typed) : std::nullopt;
}

}  // namespace

bool BACnetBusinessLogic::CheckForAlarmsAndEvents(const BACnetStackCallbacks& callbacks, BACnetDBDevice& device,
                                                  BACnetDataLinkLayer& dataLinkLayer, BACnetObjectIdentifier object,
                                                  PropertyId property) {
  const AlarmCheck check{callbacks, device, dataLinkLayer, object, property};
  BACnetStackAlarmAndEventObject* state = device.GetAlarmAndEventObject(object);
  // An object without alarm state skips this part only; enrollments may still monitor it.
  bool sent = state && RunIntrinsicReporting(check, *state);
  for (auto [identifier, enrollment] : device.GetStates<BACnetStackEventEnrollmentObject>()) {
    // The |= runs each enrollment even after an earlier one has sent, where || would stop at the
    // first.
    sent |= RunEventEnrollment(check, identifier, enrollment);
  }
  return sent;
}

BACnetAbstractSyntaxType AlarmCheck::Read(BACnetObjectIdentifier source, PropertyId wanted,
                                          std::optional<uint32_t> arrayIndex) const {
  // A property that is not enabled gives the same invalid result as a failed read, without a read
  // being tried.
  if (!device.IsPropertyEnabled(source, wanted)) return {};
  BACnetAbstractSyntaxType value;
  BACnetStackErrorContainer error;
  if (!BACnetBusinessLogic::GetProperty(device, callbacks, source, {wanted, arrayIndex, value, error})) return {};
  // An empty list is a value too: it is what ends a listed fault.
  if (value.GetSize() == 0) value.SetValid(true);
  return value;
}

BACnetAbstractSyntaxType AlarmCheck::Read(const BACnetDeviceObjectPropertyReference& reference) const {
  return Read(reference.GetObjectIdentifier(), reference.GetPropertyIdentifier(), reference.GetPropertyArrayIndex());
}

std::optional<TransitionFlags> AlarmCheck::FindAckRequired(const BACnetStackAlarmAndEventObject& state) const {
  const auto* notificationClass = device.FindState<BACnetStackNotificationClass>(state.GetNotificationClass());
  return notificationClass ? std::optional(notificationClass->GetAckRequired()) : std::nullopt;
}

void AlarmCheck::Send(BACnetObjectIdentifier eventObject, BACnetStackEventNotificationParameters& notification) const {
  notification.eventObjectType = eventObject.GetObjectType();
  notification.eventObjectInstance = eventObject.GetInstance();
  // The class is looked up by the number in the notification. When the device has no such class,
  // nothing is sent and no error is reported.
  if (const auto* notificationClass = device.FindState<BACnetStackNotificationClass>(notification.notificationClass)) {
    BACnetStackMessageGenerator::SendEventNotification(callbacks, device, dataLinkLayer, *notificationClass,
                                                       notification);
  }
}

BACnetAbstractSyntaxType StatusFlagsOrDefault(BACnetAbstractSyntaxType flags) {
  if (flags.IsValid()) return flags;
  return BACnetAbstractSyntaxType(TryMake<BACnetStatusFlags>(false, false, false, false));
}

ChangeOfReliability* FindChangeOfReliability(BACnetStackEventNotificationParameters& notification) {
  if (notification.eventType != EventType::changeOfReliability) return nullptr;
  // The cast also gives null when the event values are absent or of another class.
  return dynamic_cast<ChangeOfReliability*>(notification.eventValues.get());
}

void FeedTimerUpdateTime(BACnetChangeOfTimerEventAlgorithm& algorithm, const ObjectContext& timer) {
  // When the time cannot be read, the algorithm is not touched and keeps what it had.
  if (const auto time = ReadFromStateAs<BACnetDateTime>(timer, PropertyId::updateTime)) algorithm.SetUpdateTime(*time);
}

void FeedChangeOfTimerAlgorithm(BACnetChangeOfTimerEventAlgorithm& algorithm, const ObjectContext& timer) {
  const auto state = ReadFromStateAs<BACnetPrimitiveENUM>(timer, PropertyId::timerState);
  if (!state) return;

  std::optional<TimerTransition> lastStateChange;
  std::optional<uint32_t> initialTimeout;
  const auto change = ReadFromStateAs<BACnetPrimitiveENUM>(timer, PropertyId::lastStateChange);
  // A last change of none means that there was no transition to report. It is passed on as absent,
  // and the initial timeout stays absent with it.
  if (change && TimerTransition{change->GetValue()} != TimerTransition::none) {
    lastStateChange = TimerTransition{change->GetValue()};
    if (const auto timeout = ReadFromStateAs<BACnetPrimitiveUINT>(timer, PropertyId::initialTimeout)) {
      initialTimeout = timeout->GetValue();
    }
  }
  std::optional<BACnetDateTime> expirationTime;
  // An idle timer is not running towards an expiration, so no time is read for it.
  if (TimerState{state->GetValue()} != TimerState::idle) {
    expirationTime = ReadFromStateAs<BACnetDateTime>(timer, PropertyId::expirationTime);
  }
  // The three are set together, so a value that is absent now is handed over as absent too. For an
  // idle timer whose last change is none, all three are empty.
  algorithm.SetTimerTransitionValues(lastStateChange, initialTimeout, expirationTime);
}

}  // namespace QVRBACnetStack
