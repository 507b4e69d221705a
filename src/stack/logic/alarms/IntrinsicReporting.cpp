#include "stack/database/BACnetDBDevice.h"
#include "stack/database/EventReporting.h"
#include "stack/logic/BACnetBusinessLogic.h"
#include "stack/logic/ChangeOfReliabilityValues.h"
#include "stack/logic/alarms/AlarmCheck.h"
#include "stack/reporting/events/EventAlgorithmInputs.h"

namespace QVRBACnetStack {
namespace {

// The log names the step as the alarm check that runs it.
using Here = ReportsAs<"QVRBACnetStack::BACnetBusinessLogic::RunIntrinsicReporting">;

// Evaluates the object that has changed.
class IntrinsicReporting {
 public:
  IntrinsicReporting(const AlarmCheck& check, BACnetStackAlarmAndEventObject& state)
      : check_(check), state_(state), context_(check.ContextOf(check.object)), type_(check.object.GetObjectType()) {}

  bool Run();

 private:
  std::optional<PropertyId> ChooseMonitoredProperty() const;
  bool IsSecondInput(PropertyId property) const;
  bool ReadMonitoredValue(PropertyId property);
  bool ReadStatusFlags();
  bool FeedEventAlgorithm();
  bool FeedCommandFailure(BACnetCommandFailureEventAlgorithm& algorithm);
  void FeedFloatingLimit(BACnetFloatingLimitEventAlgorithm& algorithm);
  std::optional<float> ReadReal(PropertyId property) const;
  bool PrepareRunAfterFault();
  void Evaluate(const EvaluationInputs& inputs);
  void UpdatePendingQueue(RunResult result);

  unsigned TypeNumber() const { return static_cast<unsigned>(type_); }

  const AlarmCheck& check_;
  BACnetStackAlarmAndEventObject& state_;
  const ObjectContext context_;
  const ObjectType type_;
  PropertyId monitoredProperty_{};
  BACnetAbstractSyntaxType value_;
  BACnetAbstractSyntaxType statusFlags_;
  bool sent_ = false;
};

bool IntrinsicReporting::Run() {
  if (check_.property == PropertyId::outOfService) {
    // It decides whether the host's Reliability counts.
    if (state_.IsReliabilityEvaluationInhibited()) check_.device.AddPendingReliabilityEvaluation(check_.object);
    return false;
  }
  const std::optional<PropertyId> property = ChooseMonitoredProperty();
  if (!property || !ReadMonitoredValue(*property) || !ReadStatusFlags()) return false;
  const std::optional<TransitionFlags> ackRequired = check_.FindAckRequired(state_);
  if (!ackRequired) {
    return Here().Error(
        "There is no notificationClass assigned to this alarmAndEvent object with objectType=[%u], objectInstance=[%u]",
        TypeNumber(), context_.GetInstance());
  }
  if (!FeedEventAlgorithm()) return false;

  const FirstStageReliability firstStage = FindFirstStageReliability(context_, state_);
  EvaluationInputs inputs{.callbacks = check_.callbacks,
                          .monitored = {&value_, type_, monitoredProperty_},
                          .statusFlags = &statusFlags_,
                          .ackRequired = *ackRequired,
                          .firstStageReliability = firstStage.reliability,
                          .reliabilityChanged = check_.property == PropertyId::reliability,
                          .utcOffset = context_.GetUtcOffset(),
                          .hostReliability = firstStage.setAtHost,
                          .intrinsic = true};
  const EventState before = state_.GetEventState();
  Evaluate(inputs);
  // An alarm that the fault has hidden follows at once.
  if (before == EventState::fault && state_.GetEventState() == EventState::normal && PrepareRunAfterFault()) {
    inputs.monitored.property = monitoredProperty_;
    inputs.reliabilityChanged = false;
    Evaluate(inputs);
  }
  if (state_.GetEventState() != before) BACnetBusinessLogic::UpdateEventStateCOVSubscriptions(context_);
  return sent_;
}

std::optional<PropertyId> IntrinsicReporting::ChooseMonitoredProperty() const {
  if (check_.property == PropertyId::reliability || IsSecondInput(check_.property)) {
    return BACnetStackAlarmAndEventObject::GetIntrinsicMonitoredProperty(type_);
  }
  if (!BACnetStackAlarmAndEventObject::IsEventReportingInputProperty(type_, check_.property)) return std::nullopt;
  return check_.property;
}

// What the event algorithm compares the monitored value with.
bool IntrinsicReporting::IsSecondInput(PropertyId property) const {
  switch (property) {
    case PropertyId::setpoint:
    case PropertyId::errorLimit:
    case PropertyId::lowDiffLimit:
      return type_ == ObjectType::loop && state_.GetEventAlgorithm<BACnetFloatingLimitEventAlgorithm>();
    case PropertyId::feedbackValue:
      return (type_ == ObjectType::binaryOutput || type_ == ObjectType::multiStateOutput) &&
             state_.GetEventAlgorithm<BACnetCommandFailureEventAlgorithm>();
    default:
      return false;
  }
}

bool IntrinsicReporting::ReadMonitoredValue(PropertyId property) {
  BACnetAbstractSyntaxType value = check_.Read(check_.object, property);
  if (!value.IsValid()) {
    return Here().Error("Failed to GetProperty for objectType=[%u], objectInstance=[%u], propertyIdentifier=[%u]",
                        TypeNumber(), context_.GetInstance(), static_cast<unsigned>(property));
  }
  monitoredProperty_ = property;
  value_ = std::move(value);
  return true;
}

bool IntrinsicReporting::ReadStatusFlags() {
  statusFlags_ = StatusFlagsOrDefault(check_.Read(check_.object, PropertyId::statusFlags));
  if (!statusFlags_.IsValid()) return Here().Error("Failed to set default statusFlags");
  return true;
}

bool IntrinsicReporting::FeedEventAlgorithm() {
  if (auto* algorithm = state_.GetEventAlgorithm<BACnetCommandFailureEventAlgorithm>()) {
    return FeedCommandFailure(*algorithm);
  }
  auto* changeOfTimer = state_.GetEventAlgorithm<BACnetChangeOfTimerEventAlgorithm>();
  if (changeOfTimer && type_ == ObjectType::timer) {
    FeedTimerUpdateTime(*changeOfTimer, context_);
    FeedChangeOfTimerAlgorithm(*changeOfTimer, context_);
  }
  auto* floatingLimit = state_.GetEventAlgorithm<BACnetFloatingLimitEventAlgorithm>();
  if (floatingLimit && type_ == ObjectType::loop) FeedFloatingLimit(*floatingLimit);
  return true;
}

bool IntrinsicReporting::FeedCommandFailure(BACnetCommandFailureEventAlgorithm& algorithm) {
  const BACnetAbstractSyntaxType feedback = check_.Read(check_.object, PropertyId::feedbackValue);
  if (!feedback.IsValid()) {
    return Here().Error("commandFailure: failed to GetProperty Feedback_Value for objectType=[%u], objectInstance=[%u]",
                        TypeNumber(), context_.GetInstance());
  }
  if (algorithm.SetFeedbackValue(feedback)) return true;
  return Here().Error(
      "commandFailure: failed to set the Feedback_Value on the algorithm for objectType=[%u], objectInstance=[%u]",
      TypeNumber(), context_.GetInstance());
}

void IntrinsicReporting::FeedFloatingLimit(BACnetFloatingLimitEventAlgorithm& algorithm) {
  if (const std::optional<float> setpoint = ReadReal(PropertyId::setpoint)) algorithm.SetSetpoint(*setpoint);
  const std::optional<float> errorLimit = ReadReal(PropertyId::errorLimit);
  if (!errorLimit) return;
  const std::optional<float> lowDiffLimit = ReadReal(PropertyId::lowDiffLimit);
  if (lowDiffLimit) algorithm.ClearLowDiffFromObject();
  const float otherwise = algorithm.KeepsLowDiffLimit() ? algorithm.GetLowDiffLimit() : *errorLimit;
  algorithm.SetDiffLimits(lowDiffLimit.value_or(otherwise), *errorLimit);
}

std::optional<float> IntrinsicReporting::ReadReal(PropertyId property) const {
  float value = 0;
  if (BACnetBusinessLogic::ReadRealProperty(check_.device, check_.callbacks, check_.object, property, value))
    return value;
  return std::nullopt;
}

// The fault algorithm may watch another property than the event algorithm, as a Lift's does.
bool IntrinsicReporting::PrepareRunAfterFault() {
  if (!ReadStatusFlags()) return false;
  const std::optional<PropertyId> property = BACnetEventAlgorithm::GetMonitoredValueProperty(type_);
  if (!state_.GetEventAlgorithm() || !property || property == monitoredProperty_) return true;
  return ReadMonitoredValue(*property);
}

void IntrinsicReporting::Evaluate(const EvaluationInputs& inputs) {
  BACnetStackEventNotificationParameters notification;
  const RunResult result = state_.CheckAndRunAlgorithms(inputs, notification);
  if (IsTransitionResult(result)) {
    if (auto* eventValues = FindChangeOfReliability(notification))
      FillChangeOfReliabilityPropertyValues(context_, *eventValues);
    check_.Send(check_.object, notification);
    sent_ = true;
  }
  UpdatePendingQueue(result);
}

void IntrinsicReporting::UpdatePendingQueue(RunResult result) {
  if (result == RunResult::failed || result == RunResult::normalToNormal) return;
  const BACnetEventAlgorithm* algorithm = state_.GetEventAlgorithm();
  if (IsTimeDelayResult(result)) {
    check_.device.AddAlarmAndEventToPendingQueue(check_.object);
  } else if (result != RunResult::nothing || !algorithm || !algorithm->IsTimeDelayRunning()) {
    check_.device.RemoveAlarmAndEventFromPendingQueue(check_.object);
  }
}

}  // namespace

bool RunIntrinsicReporting(const AlarmCheck& check, BACnetStackAlarmAndEventObject& state) {
  return IntrinsicReporting(check, state).Run();
}

}  // namespace QVRBACnetStack
