/*
 * Evaluates one Event Enrollment after a property has changed, and sends the notification that
 * results. RunEventEnrollment builds a short-lived EnrollmentReporting, asks it whether the change
 * touches anything the enrollment looks at, and only then runs it. The run reads the monitored
 * object, feeds the algorithms the further inputs they need, reads the fault referent and hands
 * the whole to the evaluation. The values read live in the members and are passed on as pointers,
 * so reading must come first. Event state and algorithm inputs are kept in the enrollment and
 * outlast the run.
 */
#include "stack/database/BACnetDBDevice.h"
#include "stack/encoding/primitives/BACnetPrimitiveREAL.h"
#include "stack/logic/BACnetBusinessLogic.h"
#include "stack/logic/ChangeOfReliabilityValues.h"
#include "stack/logic/alarms/AlarmCheck.h"
#include "stack/reporting/events/BACnetStackEventEnrollmentObject.h"
#include "stack/reporting/events/EventAlgorithmInputs.h"
#include "stack/reporting/faults/MultiStateFaultAlgorithms.h"

namespace QVRBACnetStack {
namespace {

using Reference = BACnetDeviceObjectPropertyReference;

// A reliability that is missing, unreadable or of another type counts as no fault, so a monitored
// object without that property does not put its enrollments in fault.
bool ReportsFault(const BACnetAbstractSyntaxType& reliability) {
  const auto* value = reliability.GetAs<BACnetPrimitiveENUM>();
  return value && IsFault(Reliability{value->GetValue()});
}

// The log names the step as the alarm check that runs it.
using Here = ReportsAs<"QVRBACnetStack::BACnetBusinessLogic::CheckForAlarmsAndEvents">;

// Evaluates one Event Enrollment. A reference to another device counts as no reference.
class EnrollmentReporting {
 public:
  // Keeps references to the check and to the enrollment's own property reference, so both must
  // outlive this object.
  EnrollmentReporting(const AlarmCheck& check, BACnetObjectIdentifier identifier,
                      BACnetStackEventEnrollmentObject& enrollment)
      : check_(check),
        identifier_(identifier),
        enrollment_(enrollment),
        reference_(enrollment.GetObjectPropertyReference()),
        monitoredObject_(reference_.GetObjectIdentifier()) {}

  bool IsConcerned() const;
  bool Run();

 private:
  bool IsLocal(const Reference& reference) const {
    return BACnetBusinessLogic::IsLocalDeviceReference(reference, check_.device);
  }
  bool IsLocalAndWhole(const Reference& reference) const {
    return IsLocal(reference) && !reference.HasPropertyArrayIndex();
  }
  bool NamesChangedProperty(const Reference& reference) const;
  bool MayHaveChanged(const Reference& reference) const;
  const Reference* FindFaultReference() const;

  void ReadMonitoredObject();
  std::optional<MonitoredValue> ReadFaultReferent();
  void FeedAlgorithms();
  std::optional<uint32_t> ReadMode(const Reference& reference) const;
  void Feed(BACnetChangeOfLifeSafetyEventAlgorithm& algorithm) const;
  void Feed(BACnetCommandFailureEventAlgorithm& algorithm) const;
  void Feed(BACnetFloatingLimitEventAlgorithm& algorithm) const;
  void Feed(BACnetChangeOfTimerEventAlgorithm& algorithm) const;
  bool Evaluate(const EvaluationInputs& inputs);

  const AlarmCheck& check_;
  const BACnetObjectIdentifier identifier_;
  BACnetStackEventEnrollmentObject& enrollment_;
  // Must stay declared before monitoredObject_, whose initializer reads it: members are
  // initialized in the order of their declaration.
  const Reference& reference_;
  const BACnetObjectIdentifier monitoredObject_;
  MonitoredObjectValues monitored_;
  // Owns the value that the result of ReadFaultReferent points to, so that the pointer holds until
  // the evaluation is over.
  BACnetAbstractSyntaxType faultReferent_;
};

// Whether the change concerns the enrollment

bool EnrollmentReporting::IsConcerned() const {
  // A monitored property of another device ends the matter, whatever the fault and mode references
  // name.
  if (!IsLocal(reference_)) return false;
  // The evaluation also uses the monitored object's reliability and status flags, so a change of
  // either concerns an enrollment that monitors, say, its presentValue.
  const bool healthChanged = check_.property == PropertyId::reliability || check_.property == PropertyId::statusFlags;
  if (MayHaveChanged(reference_) || (healthChanged && check_.object == monitoredObject_)) return true;

  const Reference* faultReference = FindFaultReference();
  if (faultReference && MayHaveChanged(*faultReference)) return true;
  // The mode may belong to an object other than the monitored one, so its reference is compared on
  // its own.
  const auto* lifeSafety = enrollment_.GetFaultAlgorithm<BACnetLifeSafetyFaultAlgorithm>();
  if (lifeSafety && NamesChangedProperty(lifeSafety->GetModePropertyReference())) return true;
  // The time of an access event comes with the event.
  const BACnetEventAlgorithm* algorithm = enrollment_.GetEventAlgorithm();
  return algorithm && algorithm->GetEventType() != EventType::accessEvent &&
         NamesChangedProperty(algorithm->GetInputReference());
}

// The array index is not compared, because the check does not say which element changed: a
// reference to element 3 also answers to a change of element 5.
bool EnrollmentReporting::NamesChangedProperty(const Reference& reference) const {
  return IsLocal(reference) && reference.GetObjectIdentifier() == check_.object &&
         reference.GetPropertyIdentifier() == check_.property;
}

// Status_Flags is derived from other properties, and nobody reports its changes.
bool EnrollmentReporting::MayHaveChanged(const Reference& reference) const {
  // A reference to the status flags of the changed object matches whichever property changed,
  // outOfService for example. That half does not test for the local device, so callers must have
  // done so, as IsConcerned and FindFaultReference do.
  return NamesChangedProperty(reference) || (reference.GetObjectIdentifier() == check_.object &&
                                             reference.GetPropertyIdentifier() == PropertyId::statusFlags);
}

// What the fault algorithm watches in place of the monitored property; null when it watches that.
const Reference* EnrollmentReporting::FindFaultReference() const {
  const BACnetFaultAlgorithm* algorithm = enrollment_.GetFaultAlgorithm();
  if (!algorithm || !IsLocal(algorithm->GetPropertyReference())) return nullptr;
  const FaultType type = algorithm->GetFaultType();
  // The pointer leads into the algorithm that the enrollment holds, so it must not be kept beyond
  // the run.
  return type == FaultType::faultStatusFlags || type == FaultType::faultListed ? &algorithm->GetPropertyReference()
                                                                               : nullptr;
}

// Evaluating

bool EnrollmentReporting::Run() {
  // Cleared first because the early returns below skip Evaluate, which sets the flag again from
  // its result.
  enrollment_.SetTimeDelayPending(false);
  ReadMonitoredObject();
  // Flags that cannot be read do not stop the run, as the default takes their place.
  const BACnetAbstractSyntaxType statusFlags = StatusFlagsOrDefault(monitored_.statusFlags);
  if (!statusFlags.IsValid()) {
    return Here().Error("Failed to set default statusFlags for EventEnrollment objectInstance=[%u]",
                        identifier_.GetInstance());
  }
  FeedAlgorithms();
  const std::optional<MonitoredValue> faultInput = ReadFaultReferent();
  // Keeps three causes of a fault apart. An enrollment without a separate fault referent has an
  // empty faultInput, so the last one is false for it; a referent that exists but could not be
  // read makes it true.
  const BACnetStackEventEnrollmentObject::InputFaults faults{
      .monitoredObjectFault = ReportsFault(monitored_.reliability),
      .monitoredPropertyUnreadable = !monitored_.value.IsValid(),
      .faultReferentUnreadable = faultInput && !faultInput->value};
  enrollment_.SetInputFaults(faults);
  const std::optional<TransitionFlags> ackRequired = check_.FindAckRequired(enrollment_);
  // Without a Notification Class there are no acknowledgement flags to evaluate with and no
  // recipients, so the event state stays as it was.
  if (!ackRequired) {
    return Here().Error("There is no notificationClass assigned to EventEnrollment objectInstance=[%u]",
                        identifier_.GetInstance());
  }

  // Holds pointers to monitored_.value and to the local statusFlags, which both live through the
  // two evaluations below.
  const EvaluationInputs inputs{
      .callbacks = check_.callbacks,
      .monitored = {&monitored_.value, monitoredObject_.GetObjectType(), reference_.GetPropertyIdentifier()},
      .statusFlags = &statusFlags,
      .ackRequired = *ackRequired,
      .firstStageReliability = faults.ToReliability(),
      .reliabilityChanged = !monitored_.value.IsValid(),
      .utcOffset = check_.device.GetUtcOffset(check_.callbacks),
      .faultInput = faultInput};
  // Remembered from before the first evaluation, to recognize both a return from fault and the net
  // change at the end.
  const EventState before = enrollment_.GetEventState();
  bool sent = Evaluate(inputs);
  // An alarm that the fault has hidden follows at once.
  if (before == EventState::fault && enrollment_.GetEventState() == EventState::normal && monitored_.value.IsValid()) {
    // Suppose the fault ends while the value is still beyond its limit: the first evaluation goes
    // from fault to normal, and this one can go from normal to the alarm on the same inputs. The
    // result is true if either of them sent.
    sent |= Evaluate(inputs);
  }
  // Compared after both evaluations, so going from fault through normal to an alarm updates the
  // subscriptions once.
  if (enrollment_.GetEventState() != before) {
    BACnetBusinessLogic::UpdateEventStateCOVSubscriptions(check_.ContextOf(identifier_));
  }
  return sent;
}

bool EnrollmentReporting::Evaluate(const EvaluationInputs& inputs) {
  BACnetStackEventNotificationParameters notification;
  const RunResult result = enrollment_.CheckAndRunAlgorithms(inputs, notification);
  // Set before the return below, since a running time delay must be remembered although it sends
  // nothing. When Run evaluates twice, the second result decides.
  enrollment_.SetTimeDelayPending(IsTimeDelayResult(result));
  if (!IsTransitionResult(result)) return false;
  // A change-of-reliability notification takes its property values from the monitored object as
  // read in this run, and must have them before it is sent.
  if (auto* eventValues = FindChangeOfReliability(notification)) {
    ReplaceEventEnrollmentChangeOfReliabilityPropertyValues(reference_, monitored_, *eventValues);
  }
  check_.Send(identifier_, notification);
  return true;
}

// The inputs

void EnrollmentReporting::ReadMonitoredObject() {
  monitored_.value = check_.Read(reference_);
  // The failure is logged but does not end the run: the invalid value becomes an input fault in
  // Run, so that the enrollment can report it.
  if (!monitored_.value.IsValid()) {
    Here().Error("Failed to GetProperty for EE-monitored objectType=[%u], objectInstance=[%u], propertyIdentifier=[%u]",
                 static_cast<unsigned>(monitoredObject_.GetObjectType()), monitoredObject_.GetInstance(),
                 static_cast<unsigned>(reference_.GetPropertyIdentifier()));
  }
  monitored_.statusFlags = check_.Read(monitoredObject_, PropertyId::statusFlags);
  monitored_.reliability = check_.Read(monitoredObject_, PropertyId::reliability);
}

// Nullopt means that there is no separate referent. A MonitoredValue with a null pointer means
// that there is one but its read failed, and Run turns that into a fault.
std::optional<MonitoredValue> EnrollmentReporting::ReadFaultReferent() {
  const Reference* reference = FindFaultReference();
  if (!reference) return std::nullopt;
  const ObjectType type = reference->GetObjectIdentifier().GetObjectType();
  const PropertyId property = reference->GetPropertyIdentifier();
  faultReferent_ = check_.Read(*reference);
  if (faultReferent_.IsValid()) return MonitoredValue{&faultReferent_, type, property};
  Here().Error(
      "EventEnrollment objectInstance=[%u]: the fault algorithm's referent objectType=[%u], propertyIdentifier=[%u] "
      "could not be read",
      identifier_.GetInstance(), static_cast<unsigned>(type), static_cast<unsigned>(property));
  return MonitoredValue{nullptr, type, property};
}

void EnrollmentReporting::FeedAlgorithms() {
  if (auto* algorithm = enrollment_.GetFaultAlgorithm<BACnetLifeSafetyFaultAlgorithm>()) {
    // A mode that cannot be read is not set, so the algorithm keeps the one it had. The other
    // feeds treat their inputs in the same way.
    if (const std::optional<uint32_t> mode = ReadMode(algorithm->GetModePropertyReference())) algorithm->SetMode(*mode);
  }
  if (auto* algorithm = enrollment_.GetEventAlgorithm<BACnetChangeOfLifeSafetyEventAlgorithm>()) Feed(*algorithm);
  if (auto* algorithm = enrollment_.GetEventAlgorithm<BACnetCommandFailureEventAlgorithm>()) Feed(*algorithm);
  if (auto* algorithm = enrollment_.GetEventAlgorithm<BACnetFloatingLimitEventAlgorithm>()) Feed(*algorithm);
  if (auto* algorithm = enrollment_.GetEventAlgorithm<BACnetChangeOfTimerEventAlgorithm>()) Feed(*algorithm);
}

std::optional<uint32_t> EnrollmentReporting::ReadMode(const Reference& reference) const {
  uint32_t mode = 0;
  // The local test comes first, so a reference into another device is not read and gives nullopt,
  // just as a failed read does.
  if (IsLocal(reference) && BACnetBusinessLogic::ReadModePropertyReference(check_.callbacks, check_.device, reference,
                                                                           identifier_.GetInstance(), mode)) {
    return mode;
  }
  return std::nullopt;
}

void EnrollmentReporting::Feed(BACnetChangeOfLifeSafetyEventAlgorithm& algorithm) const {
  if (const std::optional<uint32_t> mode = ReadMode(algorithm.GetInputReference())) algorithm.SetMode(*mode);
  // The mode has its own reference and is fed in either case. The expected operation belongs to
  // the monitored object, and is left alone when that object's value could not be read.
  if (!monitored_.value.IsValid()) return;
  const auto expected = check_.Read(monitoredObject_, PropertyId::operationExpected);
  const auto* operation = expected.GetAs<BACnetPrimitiveENUM>();
  if (operation) algorithm.SetOperationExpected(operation->GetValue());
}

void EnrollmentReporting::Feed(BACnetCommandFailureEventAlgorithm& algorithm) const {
  // A reference to a single element is not followed, nor is one to another device; the feedback
  // value then stays as it was.
  if (!IsLocalAndWhole(algorithm.GetInputReference())) return;
  const BACnetAbstractSyntaxType feedback = check_.Read(algorithm.GetInputReference());
  if (feedback.IsValid()) algorithm.SetFeedbackValue(feedback);
}

void EnrollmentReporting::Feed(BACnetFloatingLimitEventAlgorithm& algorithm) const {
  const Reference& reference = algorithm.GetInputReference();
  const BACnetObjectIdentifier object = reference.GetObjectIdentifier();
  const PropertyId property = reference.GetPropertyIdentifier();
  // The test for an enabled property is made here because the reads below do not go through
  // AlarmCheck::Read, which would make it.
  if (!IsLocalAndWhole(reference) || !check_.device.IsPropertyEnabled(object, property)) return;

  BACnetAbstractSyntaxType generated;
  BACnetStackErrorContainer error;
  float setpoint = 0;
  // A value that the device generates comes first. If none is served, or it is not a REAL, the
  // general read is tried, and if that fails too the setpoint is left unchanged.
  if (check_.device.GetGeneratedPropertyValue(object, check_.callbacks, {property, {}, generated, error}).IsServed() &&
      generated.GetAs<BACnetPrimitiveREAL>()) {
    algorithm.SetSetpoint(generated.GetAs<BACnetPrimitiveREAL>()->GetValue());
  } else if (BACnetBusinessLogic::ReadRealProperty(check_.device, check_.callbacks, object, property, setpoint)) {
    algorithm.SetSetpoint(setpoint);
  }
}

void EnrollmentReporting::Feed(BACnetChangeOfTimerEventAlgorithm& algorithm) const {
  const Reference& reference = algorithm.GetUpdateTimeReference();
  if (IsLocal(reference)) {
    const BACnetObjectIdentifier source = reference.GetObjectIdentifier();
    // A Timer with state in this device gives its update time straight from that state; other
    // sources go through the general read, and are used only if they yield a BACnetDateTime.
    if (source.GetObjectType() == ObjectType::timer && reference.GetPropertyIdentifier() == PropertyId::updateTime &&
        check_.device.FindState(source)) {
      FeedTimerUpdateTime(algorithm, check_.ContextOf(source));
    } else if (const auto value = check_.Read(reference); value.GetAs<BACnetDateTime>()) {
      algorithm.SetUpdateTime(*value.GetAs<BACnetDateTime>());
    }
  }
  // Does not depend on the update time reference: the transition values come from the monitored
  // Timer itself, even when that reference names another device.
  if (monitoredObject_.GetObjectType() == ObjectType::timer) {
    FeedChangeOfTimerAlgorithm(algorithm, check_.ContextOf(monitoredObject_));
  }
}

}  // namespace

bool RunEventEnrollment(const AlarmCheck& check, BACnetObjectIdentifier identifier,
                        BACnetStackEventEnrollmentObject& enrollment) {
  EnrollmentReporting reporting(check, identifier, enrollment);
  // The short circuit matters: Run clears the pending time delay and reads properties, which must
  // not happen to an enrollment that the change does not concern.
  return reporting.IsConcerned() && reporting.Run();
}

}  // namespace QVRBACnetStack
