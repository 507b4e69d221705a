/*
 * Keeps what one object's event reporting remembers between evaluations, and works out its
 * Reliability from several sources. Event_State has one home at a time: the event algorithm while
 * there is one, ownEventState_ otherwise, and ChangeEventState writes to whichever applies.
 * Reliability is layered: a configuration error comes before the first-stage reliability, and that
 * before what the fault algorithm found. The setters change state without building a notification;
 * that is left to the evaluation pass.
 */
#include "stack/reporting/events/BACnetStackAlarmAndEventObject.h"

#include "stack/host/BACnetStackCallbacks.h"

namespace QVRBACnetStack {

std::optional<PropertyId> BACnetStackAlarmAndEventObject::GetIntrinsicMonitoredProperty(ObjectType type) {
  if (type == ObjectType::networkPort) return PropertyId::reliability;
  const std::optional<PropertyId> faultProperty = BACnetFaultAlgorithm::GetMonitoredValueProperty(type);
  return faultProperty ? faultProperty : BACnetEventAlgorithm::GetMonitoredValueProperty(type);
}

bool BACnetStackAlarmAndEventObject::IsEventReportingInputProperty(ObjectType type, PropertyId property) {
  return BACnetEventAlgorithm::IsMonitoredValueProperty(type, property) ||
         BACnetFaultAlgorithm::IsMonitoredValueProperty(type, property);
}

Reliability BACnetStackAlarmAndEventObject::ReadHostFirstStageReliability(const ObjectContext& context) {
  const auto& askHost = context.callbacks.CallbackGetPropertyEnum;
  uint32_t reliability = 0;
  ErrorCode ignored = ErrorCode::success;
  if (!askHost || !askHost(context.AddressOf(PropertyId::reliability), reliability, ignored)) {
    return Reliability::noFaultDetected;
  }
  // 65535 is still taken over, while 65536 is logged and read as no fault.
  if (reliability <= UINT16_MAX) return Reliability{reliability};
  Log().Error("host Reliability [%u] for objectType=[%u] objectInstance=[%u] is out of range - ignored", reliability,
              static_cast<unsigned>(context.object.GetObjectType()), context.GetInstance());
  return Reliability::noFaultDetected;
}

bool BACnetStackAlarmAndEventObject::ReadHostOutOfService(const ObjectContext& context) {
  return context.IsOutOfServiceAtHost();
}

void BACnetStackAlarmAndEventObject::SetEventDetectionEnable(bool enable) {
  const bool wasEnabled = std::exchange(properties_.eventDetectionEnable, enable);
  if (enable) return;
  // Only a switch from on to off makes the next evaluation count as a first one; a repeated false
  // leaves the flag as it was.
  firstEvaluationPending_ |= wasEnabled;
  ChangeEventState(EventState::normal);
  latchedReliability_ = Reliability::noFaultDetected;
  properties_.ForgetTransitions();
  for (Notification& notification : lastNotifications_) notification.Clear();
}

void BACnetStackAlarmAndEventObject::SetEventAlgorithmAndTakeControl(std::unique_ptr<BACnetEventAlgorithm> algorithm) {
  if (ReleaseIfHeld(algorithm, eventAlgorithm_.get())) return;
  // The old state is not handed to the new algorithm. Resetting the spare copy keeps an earlier
  // FAULT from showing again in GetEventState if the algorithm is later removed.
  ownEventState_ = EventState::normal;
  eventAlgorithm_ = std::move(algorithm);
}

bool BACnetStackAlarmAndEventObject::SetFaultAlgorithmAndTakeControl(std::unique_ptr<BACnetFaultAlgorithm> algorithm) {
  if (!algorithm) return Log().Error("no fault algorithm to attach");
  TakeOver(faultAlgorithm_, std::move(algorithm));
  return true;
}

// Destroys both algorithms as well, and makes the next evaluation a first one again.
void BACnetStackAlarmAndEventObject::Clear() { *this = BACnetStackAlarmAndEventObject(); }

// While inhibited, configuration errors do not count, and the first stage counts only when the
// host set it. Otherwise the first fault found wins: with both a configuration error and a
// first-stage fault the answer is configurationError, and the fault algorithm is asked only when
// neither is there.
Reliability BACnetStackAlarmAndEventObject::GetReliability(Reliability firstStage, bool hostReliability) const {
  if (reliabilityEvaluationInhibit_) return hostReliability ? firstStage : GetFaultAlgorithmReliability();
  const Reliability reliability = GetConfigurationReliability(firstStage);
  return IsFault(reliability) ? reliability : GetFaultAlgorithmReliability();
}

Reliability BACnetStackAlarmAndEventObject::GetConfigurationReliability(Reliability firstStage) const {
  return HasConfigurationError() ? Reliability::configurationError : firstStage;
}

bool BACnetStackAlarmAndEventObject::HasConfigurationError() const {
  if (eventAlgorithm_ && eventAlgorithm_->HasConfigurationError()) return true;
  if (!faultAlgorithm_) return false;
  // Two algorithms that are each well configured can still be an error as a pair.
  return faultAlgorithm_->HasConfigurationError() ||
         (eventAlgorithm_ && eventAlgorithm_->ConflictsWith(*faultAlgorithm_));
}

BACnetEventAlgorithm* BACnetStackAlarmAndEventObject::GetEventAlgorithmByEventType(EventType type) const {
  if (!eventAlgorithm_) return Log().Error("m_eventAlgorithm is NULL");
  return eventAlgorithm_->GetEventType() == type ? eventAlgorithm_.get() : nullptr;
}

void BACnetStackAlarmAndEventObject::ChangeEventState(EventState state) {
  if (eventAlgorithm_) {
    eventAlgorithm_->ChangeState(state);
  } else {
    ownEventState_ = state;
  }
}

Reliability BACnetStackAlarmAndEventObject::GetFaultAlgorithmReliability() const {
  return faultAlgorithm_ ? faultAlgorithm_->GetReliability() : Reliability::noFaultDetected;
}

}  // namespace QVRBACnetStack
