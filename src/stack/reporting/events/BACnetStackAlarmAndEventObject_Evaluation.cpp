/*
 * Carries one evaluation from the inputs to at most one recorded transition. The steps run in a
 * fixed order: first-stage reliability, fault algorithm, reconciliation with that algorithm,
 * return to normal after an inhibit, event algorithm. The first step with a verdict ends the pass.
 * An Evaluation lives for one call and works directly on the object's state, so what it latches or
 * exchanges carries over to the next pass. Every transition ends in RecordTransition, which stamps
 * it, sets its acknowledgement and keeps a copy of the notification.
 */
#include "stack/host/BACnetStackCallbacks.h"
#include "stack/reporting/events/BACnetStackAlarmAndEventObject.h"
#include "stack/reporting/events/EventAlgorithmInputs.h"
#include "stack/reporting/faults/ChangeOfReliability.h"

namespace QVRBACnetStack {

// One pass through the event state machine of clause 13.2.2.1.
class BACnetStackAlarmAndEventObject::Evaluation {
 public:
  // The algorithms are looked up once, so the object must not replace either of them until Run has
  // returned.
  Evaluation(BACnetStackAlarmAndEventObject& state, const EvaluationInputs& inputs, Notification& notification)
      : state_(state),
        inputs_(inputs),
        notification_(notification),
        eventAlgorithm_(state.eventAlgorithm_.get()),
        faultAlgorithm_(state.reliabilityEvaluationInhibit_ ? nullptr : state.faultAlgorithm_.get()),
        faultInput_(inputs.faultInput.value_or(inputs.monitored)) {}

  RunResult Run();

 private:
  // A step that has no verdict leaves the evaluation to the next.
  using Verdict = std::optional<RunResult>;

  RunResult RunWithoutDetection();
  Verdict EvaluateReliability();
  Verdict EvaluateInhibitedReliability();
  Verdict RunFaultAlgorithm();
  Verdict ReconcileWithFaultAlgorithm(bool firstEvaluation);
  RunResult RunEventAlgorithm();
  bool IsEventAlgorithmConcerned() const;
  void FollowValueWhileInFault(const AlgorithmInput& input);

  RunResult HandleToFault();
  RunResult HandleToNormal(RunResult kind);
  RunResult HandleReliabilityTransition(Reliability reliability);
  RunResult HandleFaultAlgorithmToFault();
  Verdict HandleInhibitToNormal();
  RunResult RecordTransition(RunResult kind, EventType eventType, EventState from, EventState to);

  bool FaultAlgorithmMonitorsInput() const;
  AlgorithmInput GetFaultAlgorithmInput() const {
    return {*faultInput_.value, faultInput_.objectType, inputs_.statusFlags};
  }
  void RefreshFaultAlgorithm();
  void ClearExtendedTrigger();
  bool IsInFault() const { return state_.GetEventState() == EventState::fault; }
  int64_t Now() const { return static_cast<int64_t>(inputs_.callbacks.Now()); }
  // A pass reports under the operation that its caller knows.
  static LogSite Here(LogSite site = {}) {
    return site.Named("QVRBACnetStack::BACnetStackAlarmAndEventObject::CheckAndRunAlgorithms");
  }

  BACnetStackAlarmAndEventObject& state_;
  const EvaluationInputs& inputs_;
  Notification& notification_;
  BACnetEventAlgorithm* const eventAlgorithm_;
  BACnetFaultAlgorithm* const faultAlgorithm_;  // null also while it is inhibited
  const MonitoredValue faultInput_;
};

RunResult BACnetStackAlarmAndEventObject::CheckAndRunAlgorithms(const EvaluationInputs& inputs,
                                                                Notification& notification) {
  utcOffset_ = inputs.utcOffset;
  // Later steps dereference the monitored value without looking again, even on a pass that
  // evaluates only the reliability.
  if (!inputs.monitored.value) return FailRun("monitoredValue does not exist");
  if (!inputs.callbacks.CallbackGetSystemTime) return FailRun("callbackGetSystemTime does not exist");
  return Evaluation(*this, inputs, notification).Run();
}

RunResult BACnetStackAlarmAndEventObject::Evaluation::Run() {
  if (!state_.IsEventDetectionEnabled()) return RunWithoutDetection();

  bool firstEvaluation = false;
  if (!inputs_.reliabilityChanged) {
    // A reliability-only pass does not use up the first evaluation, since it ends before
    // ReconcileWithFaultAlgorithm, the step that needs to know.
    firstEvaluation = std::exchange(state_.firstEvaluationPending_, false);
    // Whether the limits suit the value is part of the configuration, which is looked at first.
    if (faultAlgorithm_ && faultAlgorithm_->GetFaultType() == FaultType::faultOutOfRange &&
        FaultAlgorithmMonitorsInput()) {
      faultAlgorithm_->SetMonitoredValue(*faultInput_.value, faultInput_.objectType);
    }
  }

  Verdict verdict = state_.reliabilityEvaluationInhibit_ ? EvaluateInhibitedReliability() : EvaluateReliability();
  if (verdict) return *verdict;
  // The algorithms are skipped here, but a return to normal that an inhibit left pending is still
  // made.
  if (inputs_.reliabilityChanged) return HandleInhibitToNormal().value_or(RunResult::nothing);

  verdict = RunFaultAlgorithm();
  // This must follow the fault algorithm's run, because it compares Event_State with the
  // reliability that the run has just brought up to date.
  if (!verdict) verdict = ReconcileWithFaultAlgorithm(firstEvaluation);
  if (!verdict) verdict = HandleInhibitToNormal();
  return verdict ? *verdict : RunEventAlgorithm();
}

// Nothing is reported, but Reliability still follows the value.
RunResult BACnetStackAlarmAndEventObject::Evaluation::RunWithoutDetection() {
  state_.ChangeEventState(EventState::normal);
  ClearExtendedTrigger();
  if (!inputs_.reliabilityChanged) RefreshFaultAlgorithm();
  // Forgetting the latched fault means that one still present when detection is switched on again
  // is reported as new.
  state_.latchedReliability_ = Reliability::noFaultDetected;
  return RunResult::nothing;
}

// Faults

auto BACnetStackAlarmAndEventObject::Evaluation::EvaluateReliability() -> Verdict {
  // The first stage is judged by its change since the last pass. A new fault is reported, the same
  // fault again is not, and either way the pass ends here, so the algorithms do not run while such
  // a fault lasts.
  const Reliability found = state_.GetConfigurationReliability(inputs_.firstStageReliability);
  const Reliability latched = std::exchange(state_.latchedReliability_, found);
  if (IsFault(found)) {
    ClearExtendedTrigger();
    // If the fault algorithm has already taken the object to FAULT for the same reliability, the
    // first stage finding it too is no news. It is latched but not reported again.
    const bool reportedByAlgorithm = !IsFault(latched) && state_.GetFaultAlgorithmReliability() == found && IsInFault();
    return found == latched || reportedByAlgorithm ? RunResult::nothing : HandleReliabilityTransition(found);
  }
  if (!IsFault(latched)) return std::nullopt;

  // The fault algorithm has not run while the fault that has just ended hid it.
  RefreshFaultAlgorithm();
  const Reliability remaining = state_.GetFaultAlgorithmReliability();
  // The latched fault is over, and what the refreshed fault algorithm says decides. The same fault
  // leaves the object in FAULT silently, another one makes a transition from FAULT to FAULT, and
  // none at all returns to NORMAL.
  return remaining == latched ? RunResult::nothing : HandleReliabilityTransition(remaining);
}

// Configuration errors and the fault algorithm play no part while inhibited; only a reliability
// set at the host can be a fault.
auto BACnetStackAlarmAndEventObject::Evaluation::EvaluateInhibitedReliability() -> Verdict {
  const Reliability found = inputs_.hostReliability ? inputs_.firstStageReliability : Reliability::noFaultDetected;
  const Reliability latched = std::exchange(state_.latchedReliability_, found);
  if (IsFault(found)) return found == latched ? RunResult::nothing : HandleReliabilityTransition(found);
  // IsInFault also catches a FAULT that the fault algorithm caused before the inhibit was set,
  // which has no latched reliability to tell of it.
  if (IsFault(latched) || IsInFault()) return HandleReliabilityTransition(Reliability::noFaultDetected);
  return std::nullopt;
}

auto BACnetStackAlarmAndEventObject::Evaluation::RunFaultAlgorithm() -> Verdict {
  if (!FaultAlgorithmMonitorsInput()) return std::nullopt;
  BACnetFaultAlgorithm::EventValues eventValues;
  const RunResult result = faultAlgorithm_->Run(GetFaultAlgorithmInput(), &eventValues);
  if (IsTimeDelayResult(result))
    return FailRun("PANIC: Fault algorithms happen immediately, there is no timeDelay", Here());
  switch (result) {
    case RunResult::failed:
      return FailRun("error occurrend when running the fault algorithm", Here());
    case RunResult::toOffnormal:
    case RunResult::toNormal:
      return FailRun("PANIC: Fault algorithms only handle toFault and toNormal events, not toOffNormal", Here());
    case RunResult::toFault:
      notification_.eventValues = std::move(eventValues);
      return HandleToFault();
    case RunResult::faultToNormal:
      // The algorithm has left its fault, but Event_State was not FAULT, so there is no transition
      // to report. The event algorithm waits for the next pass.
      if (!IsInFault()) return RunResult::nothing;
      notification_.eventValues = std::move(eventValues);
      return HandleToNormal(result);
    default:
      // No change in reliability: the later steps go on.
      return std::nullopt;
  }
}

// The two disagree after the algorithm was replaced, or ran while detection was off.
auto BACnetStackAlarmAndEventObject::Evaluation::ReconcileWithFaultAlgorithm(bool firstEvaluation) -> Verdict {
  if (!faultAlgorithm_) return std::nullopt;
  if (!IsFault(faultAlgorithm_->GetReliability())) {
    // EvaluateReliability let the pass through, so no first-stage fault is behind this FAULT and
    // it can end.
    if (IsInFault()) return HandleReliabilityTransition(Reliability::noFaultDetected);
  } else if (eventAlgorithm_ ? !IsInFault() : firstEvaluation) {
    // With an event algorithm, this happens on any pass that finds Event_State outside FAULT.
    // Without one, it happens only on the first evaluation.
    return HandleFaultAlgorithmToFault();
  }
  return std::nullopt;
}

bool BACnetStackAlarmAndEventObject::Evaluation::FaultAlgorithmMonitorsInput() const {
  // The value needs its own check, because a separate faultInput may come without one even though
  // the monitored value was checked.
  return faultAlgorithm_ && faultInput_.value &&
         faultAlgorithm_->CanObjectPropertyBeMonitoredByFault(faultInput_.objectType, faultInput_.property);
}

void BACnetStackAlarmAndEventObject::Evaluation::RefreshFaultAlgorithm() {
  // Only the algorithm's own reliability is brought up to date; the result and the event values
  // are dropped, so the caller must decide what to report.
  if (FaultAlgorithmMonitorsInput()) faultAlgorithm_->Run(GetFaultAlgorithmInput(), nullptr);
}

// Events

RunResult BACnetStackAlarmAndEventObject::Evaluation::RunEventAlgorithm() {
  if (state_.eventAlgorithmInhibit_) {
    // An indication that arrives while inhibited is dropped, so that it does not trigger an event
    // once the inhibit ends.
    ClearExtendedTrigger();
    return RunResult::nothing;
  }
  // This check also covers a missing event algorithm; below it the pointer can be used.
  if (!IsEventAlgorithmConcerned()) return RunResult::nothing;

  const EventType eventType = eventAlgorithm_->GetEventType();
  const AlgorithmInput input{*inputs_.monitored.value, inputs_.monitored.objectType, inputs_.statusFlags};
  if (eventType == EventType::changeOfState) eventAlgorithm_->SetMonitoredProperty(inputs_.monitored.property);
  if (IsInFault()) {
    ClearExtendedTrigger();
    if (eventType == EventType::changeOfLifeSafety) FollowValueWhileInFault(input);
    return RunResult::nothing;
  }

  BACnetEventAlgorithm::EventValues eventValues;
  const RunResult result = eventAlgorithm_->Run(input, Now(), &eventValues);
  switch (result) {
    case RunResult::failed:
      return FailRun("error occurrend when running the event algorithm", Here());
    case RunResult::toFault:
    case RunResult::faultToNormal:
      return FailRun("PANIC: Event algorithms only handle toOffNormal and toNormal events, not toFault", Here());
    case RunResult::toOffnormal:
      notification_.eventValues = std::move(eventValues);
      // Run has already moved the algorithm to its new state, so both ends of the transition are
      // read back from it.
      return RecordTransition(result, eventType, eventAlgorithm_->GetPreviousState(), state_.GetEventState());
    case RunResult::toNormal:
    case RunResult::normalToNormal:
      notification_.eventValues = std::move(eventValues);
      return HandleToNormal(result);
    default:
      // A time delay result is handed on to the caller as it is; anything else left here counts as
      // nothing.
      return IsTimeDelayResult(result) ? result : RunResult::nothing;
  }
}

bool BACnetStackAlarmAndEventObject::Evaluation::IsEventAlgorithmConcerned() const {
  const auto& [value, objectType, property] = inputs_.monitored;
  if (inputs_.intrinsic && !BACnetEventAlgorithm::IsMonitoredValueProperty(objectType, property)) return false;
  return eventAlgorithm_ && eventAlgorithm_->CanMonitor(objectType, property);
}

// Only the end of the fault leaves FAULT, whatever the algorithm makes of the value.
void BACnetStackAlarmAndEventObject::Evaluation::FollowValueWhileInFault(const AlgorithmInput& input) {
  // No event values are asked for, since nothing is reported from here. Run may move the state, so
  // FAULT is put back after it, not before.
  eventAlgorithm_->Run(input, Now(), nullptr);
  eventAlgorithm_->SetCurrentState(EventState::fault);
}

void BACnetStackAlarmAndEventObject::Evaluation::ClearExtendedTrigger() {
  if (auto* extended = state_.GetEventAlgorithm<BACnetExtendedEventAlgorithm>()) extended->ClearIndication();
}

// Transitions. The caller has put the event values into the notification, unless the function does so itself.

RunResult BACnetStackAlarmAndEventObject::Evaluation::HandleToFault() {
  // Must be read before the change, or each transition would seem to start in FAULT. It can still
  // be FAULT when one fault replaces another.
  const EventState from = state_.GetEventState();
  state_.ChangeEventState(EventState::fault);
  return RecordTransition(RunResult::toFault, EventType::changeOfReliability, from, EventState::fault);
}

RunResult BACnetStackAlarmAndEventObject::Evaluation::HandleToNormal(RunResult kind) {
  // The end of a fault is decided outside the event algorithm, so the state is changed here. For
  // the other kinds the algorithm is already in NORMAL, and it must exist, as it names the event
  // type and the previous state.
  if (kind == RunResult::faultToNormal) {
    state_.ChangeEventState(EventState::normal);
    return RecordTransition(kind, EventType::changeOfReliability, EventState::fault, EventState::normal);
  }
  const EventState from = kind == RunResult::normalToNormal ? EventState::normal : eventAlgorithm_->GetPreviousState();
  return RecordTransition(kind, eventAlgorithm_->GetEventType(), from, EventState::normal);
}

RunResult BACnetStackAlarmAndEventObject::Evaluation::HandleReliabilityTransition(Reliability reliability) {
  notification_.eventValues = CreateChangeOfReliabilityEventValues(reliability, *inputs_.monitored.value,
                                                                   inputs_.statusFlags, inputs_.monitored.property);
  return IsFault(reliability) ? HandleToFault() : HandleToNormal(RunResult::faultToNormal);
}

RunResult BACnetStackAlarmAndEventObject::Evaluation::HandleFaultAlgorithmToFault() {
  BACnetFaultAlgorithm::EventValues eventValues;
  // The algorithm's own event values are preferred, and it needs the status flags before it builds
  // them. If either step fails, or the result is empty, general values are made from its
  // reliability instead, so the transition is reported in any case.
  const bool built = faultAlgorithm_->SetStatusFlags(inputs_.statusFlags) &&
                     faultAlgorithm_->CreateEventValues(eventValues) && eventValues;
  if (!built) return HandleReliabilityTransition(faultAlgorithm_->GetReliability());
  notification_.eventValues = std::move(eventValues);
  return HandleToFault();
}

auto BACnetStackAlarmAndEventObject::Evaluation::HandleInhibitToNormal() -> Verdict {
  // The flag is used up whatever the state turns out to be, so one inhibit leads to at most one
  // such return.
  if (!std::exchange(state_.inhibitReturnPending_, false)) return std::nullopt;
  if (TransitionTo(state_.GetEventState()) != EventTransition::toOffnormal) return std::nullopt;
  BACnetEventAlgorithm::EventValues eventValues;
  // An off-normal state implies an event algorithm, since ownEventState_ is only ever set to
  // normal or fault. The change must come before HandleToNormal, which reads the previous state
  // from the algorithm.
  eventAlgorithm_->ChangeState(EventState::normal, &eventValues);
  notification_.eventValues = std::move(eventValues);
  return HandleToNormal(RunResult::toNormal);
}

RunResult BACnetStackAlarmAndEventObject::Evaluation::RecordTransition(RunResult kind, EventType eventType,
                                                                       EventState from, EventState to) {
  const EventTransition transition = TransitionTo(to);
  EventReportingProperties& properties = state_.properties_;
  properties.eventTimeStamps[transition].SetDatetime(Now(), inputs_.utcOffset);
  // A transition that needs no acknowledgement counts as acknowledged at once. With ackRequired
  // set for toFault, that entry becomes false and stays so until AckTransition.
  properties.ackedTransitions[transition] = !inputs_.ackRequired[transition];

  // Copied after the stamp above was set, so that the notification and Event_Time_Stamps agree.
  notification_.timestamp = properties.eventTimeStamps[transition];
  notification_.notificationClass = properties.notificationClass;
  notification_.notifyType = properties.notifyType;
  notification_.eventType = eventType;
  notification_.fromState = from;
  notification_.toState = to;
  state_.lastNotifications_[transition].Set(notification_);
  // Event_Enable is looked at last: a transition it leaves out has already been stamped and
  // stored.
  return properties.eventEnable[transition] ? kind : RunResult::nothing;
}

}  // namespace QVRBACnetStack
