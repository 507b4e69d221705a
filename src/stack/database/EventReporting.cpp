/*
 * Connects the objects of a device with their event and fault algorithms. One group of functions
 * finds the reporting state and works out the reliability to evaluate, from the object's own
 * findings and the host's. The other pushes new inputs into the algorithms: buffer counts, life
 * safety modes and access events. The algorithms are looked up in the device at each call, so
 * nothing is kept here between calls.
 */
#include "stack/database/EventReporting.h"

#include "stack/database/BACnetDBDevice.h"
#include "stack/logic/BACnetBusinessLogic.h"
#include "stack/reporting/events/BACnetStackEventEnrollmentObject.h"
#include "stack/reporting/events/EventAlgorithmInputs.h"
#include "stack/reporting/faults/MultiStateFaultAlgorithms.h"
#include "stack/types/references/BACnetDeviceObjectReference.h"

namespace QVRBACnetStack {
namespace {

// Null has two meanings that the callers treat alike: the object has no reporting state, or that
// state has no algorithm of this class.
template <class Algorithm>
Algorithm* FindEventAlgorithm(const ObjectContext& context) {
  const auto* state = context.device.GetAlarmAndEventObject(context.object);
  return state ? state->GetEventAlgorithm<Algorithm>() : nullptr;
}

// A credential without a device identifier is passed on with an empty device, so the algorithm can
// tell it from one that names a device.
void SetAccessCredential(BACnetAccessEventEventAlgorithm& algorithm, const BACnetDeviceObjectReference& credential) {
  std::optional<uint32_t> device;
  if (credential.HasDeviceIdentifier()) device = credential.GetDeviceIdentifier().GetInstance();
  algorithm.SetAccessCredential(device, credential.GetObjectIdentifier());
}

// Decides whether the algorithm gets its time from this Access Point. It does when no input
// reference is set, or when the reference is to Access_Event_Time of this very object in this
// device, without an array index.
bool TakesTimeFrom(const ObjectContext& accessPoint, const BACnetAccessEventEventAlgorithm& algorithm) {
  const BACnetDeviceObjectPropertyReference& reference = algorithm.GetInputReference();
  if (!reference.IsValid()) return true;
  return BACnetBusinessLogic::IsLocalDeviceReference(reference, accessPoint.device) &&
         reference.GetObjectIdentifier() == accessPoint.object &&
         reference.GetPropertyIdentifier() == PropertyId::accessEventTime && !reference.HasPropertyArrayIndex();
}

}  // namespace

BACnetStackAlarmAndEventObject* GetAlarmAndEventTarget(const BACnetDBDevice& device, BACnetObjectIdentifier object) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDBDevice::GetAlarmAndEventTarget">;
  // For other object types null is a normal answer and is not logged. A missing Event Enrollment
  // is logged, since it has no other state to fall back on.
  if (object.GetObjectType() != ObjectType::eventEnrollment) return device.GetAlarmAndEventObject(object);
  if (auto* enrollment = device.FindState<BACnetStackEventEnrollmentObject>(object.GetInstance())) return enrollment;
  return Here().Error("eventEnrollment instance=[%u] does not exist; create it first", object.GetInstance());
}

BACnetAbstractSyntaxType ReadFromObjectState(const ObjectContext& context, PropertyId property) {
  BACnetAbstractSyntaxType value;
  BACnetStackErrorContainer error;
  ObjectState* state = context.device.FindState(context.object);
  // A read that was not served may have left something in the value, so it is cleared. The error
  // itself is dropped, and the caller sees just an empty value.
  if (!state || !state->ReadGenerated(context, {property, {}, value, error}).IsServed()) value.Reset();
  return value;
}

Reliability GetReliabilityForEvaluation(const ObjectContext& context) {
  const auto* source = FindRole<ReliabilitySource>(context.device.FindState(context.object));
  const Reliability own = source ? source->GetOwnReliability(context) : Reliability::noFaultDetected;
  // The object's own fault wins, and the host is asked only when there is none. With
  // noFaultDetected from the object, the host's answer is the result, whether or not it is a
  // fault.
  return IsFault(own) ? own : BACnetStackAlarmAndEventObject::ReadHostFirstStageReliability(context);
}

bool IsReliabilityEvaluationInhibited(const ObjectContext& context) {
  const auto* state = context.device.GetAlarmAndEventObject(context.object);
  return state && state->IsReliabilityEvaluationInhibited();
}

FirstStageReliability FindFirstStageReliability(const ObjectContext& context,
                                                const BACnetStackAlarmAndEventObject& state) {
  // Both conditions are needed. An inhibited object that is in service takes the ordinary way
  // below, with setAtHost false. The host is asked for Out_Of_Service only if the evaluation is
  // inhibited.
  if (state.IsReliabilityEvaluationInhibited() && BACnetStackAlarmAndEventObject::ReadHostOutOfService(context)) {
    return {BACnetStackAlarmAndEventObject::ReadHostFirstStageReliability(context), true};
  }
  return {GetReliabilityForEvaluation(context), false};
}

bool HasBufferReadyAlgorithm(const ObjectContext& log) {
  return FindEventAlgorithm<BACnetBufferReadyEventAlgorithm>(log);
}

void AdjustBufferReadyAlgorithm(const ObjectContext& log, uint32_t previousCount, uint32_t newCount) {
  if (auto* algorithm = FindEventAlgorithm<BACnetBufferReadyEventAlgorithm>(log)) {
    algorithm->SetCounts(previousCount, newCount);
  }
}

void FeedLifeSafetyAlgorithms(const ObjectContext& context, uint32_t mode, std::optional<uint32_t> operationExpected) {
  const auto* state = context.device.GetAlarmAndEventObject(context.object);
  if (!state) return;
  if (auto* algorithm = state->GetEventAlgorithm<BACnetChangeOfLifeSafetyEventAlgorithm>()) {
    algorithm->SetMode(mode);
    // An empty operationExpected leaves the algorithm with the value it had.
    if (operationExpected) algorithm->SetOperationExpected(*operationExpected);
  }
  // Stands outside the block above because an object can have the fault algorithm without the
  // event algorithm.
  if (auto* algorithm = state->GetFaultAlgorithm<BACnetLifeSafetyFaultAlgorithm>()) algorithm->SetMode(mode);
}

void SetAccessEventContext(const ObjectContext& accessPoint, uint32_t accessEventTag, const BACnetDateTime& time,
                           const BACnetDeviceObjectReference& credential) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDBDevice::SetAccessEventContext">;
  // A missing state or algorithm here does not end the function: Event Enrollments that monitor
  // the Access Point are still served below.
  if (const auto* state = GetAlarmAndEventTarget(accessPoint.device, accessPoint.object)) {
    // dynamic_cast turns a null pointer into null, so a missing algorithm and one of another class
    // both end in the log line.
    if (auto* algorithm = dynamic_cast<BACnetAccessEventEventAlgorithm*>(
            state->GetEventAlgorithmByEventType(EventType::accessEvent))) {
      algorithm->SetAccessEventAndTime(accessEventTag, time);
      SetAccessCredential(*algorithm, credential);
    } else {
      Here().Error(
          "ACCESS_EVENT algorithm not found for objectType=[%u], objectInstance=[%u] - call "
          "SetIntrinsicAccessEventAlgorithm first",
          static_cast<unsigned>(accessPoint.object.GetObjectType()), accessPoint.GetInstance());
    }
  }

  for (auto [object, enrollment] : accessPoint.device.GetStates<BACnetStackEventEnrollmentObject>()) {
    auto* algorithm = enrollment.GetEventAlgorithm<BACnetAccessEventEventAlgorithm>();
    // ReferencesProperty is given no device, so the device is checked separately. Otherwise an
    // enrollment that monitors Access Point 3 of another device would react to Access Point 3 of
    // this one.
    if (!algorithm || !enrollment.ReferencesProperty(accessPoint.object, PropertyId::accessEvent) ||
        !BACnetBusinessLogic::IsLocalDeviceReference(enrollment.GetObjectPropertyReference(), accessPoint.device)) {
      continue;
    }
    if (TakesTimeFrom(accessPoint, *algorithm)) {
      algorithm->SetAccessEventAndTime(accessEventTag, time);
    } else {
      // This algorithm's reference names another source for the time, so only the tag is set and
      // the time is left alone.
      algorithm->SetAccessEvent(accessEventTag);
    }
    SetAccessCredential(*algorithm, credential);
  }
}

}  // namespace QVRBACnetStack
