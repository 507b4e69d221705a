/*
 * Serves the Event Enrollment properties that depend on the event algorithm, the fault algorithm
 * and the monitored reference, and passes other properties to the inherited GetProperty and
 * SetProperty. Event_Parameters and Fault_Parameters are not stored here: a read builds them from
 * the algorithm that is currently set. A write of Event_Parameters changes the existing event
 * algorithm in place, while a write of Fault_Parameters configures a new fault algorithm and then
 * swaps it in. The input faults left by the last evaluation feed the Reliability read.
 */
#include "stack/reporting/events/BACnetStackEventEnrollmentObject.h"

#include "stack/reporting/events/EventAlgorithmInputs.h"
#include "stack/reporting/faults/MultiStateFaultAlgorithms.h"
#include "stack/types/events/event/BACnetEventParameterExtended.h"
#include "stack/types/events/fault/BACnetFaultParameter.h"

namespace QVRBACnetStack {
namespace {

// Parameters that the algorithm has not been given yet are an error of this read; parameters that it cannot express
// are not this object's to answer, and the read goes on to the device's generic path.
PropertyResult RefuseParameters(const PropertyRead& read, bool uninitialized) {
  return uninitialized ? read.Refuse(ErrorCode::valueNotInitialized) : PropertyResult::declined;
}

// A write of Event_Parameters may change the settings of the algorithm, but never the algorithm.
bool CheckSameAlgorithm(const BACnetEventAlgorithm* algorithm, const BACnetEventParameterBase& arm,
                        const FailureContext& here) {
  // An enrollment without an event algorithm is refused here too, because the written settings
  // would have nothing to apply to.
  if (!algorithm || algorithm->GetEventType() != arm.GetEventType()) {
    return Error(here, ErrorClass::property, ErrorCode::optionalFunctionalityNotSupported,
                 "Event_Parameters written for event type [%u], which this Event Enrollment cannot switch to",
                 arm.GetChoiceNumber());
  }
  // For other event types the type alone decides. Extended algorithms share one event type, so the
  // vendor and the vendor's own type must match as well: with vendor 7 type 1 set, a write for
  // vendor 7 type 2 is refused.
  const auto* written = dynamic_cast<const BACnetEventParameterExtended*>(&arm);
  if (!written) return true;
  // The cast gives null when the algorithm is not a BACnetExtendedEventAlgorithm, and the write is
  // then refused as a mismatch.
  const auto* extended = dynamic_cast<const BACnetExtendedEventAlgorithm*>(algorithm);
  if (extended && extended->GetVendorId() == written->GetVendorId() &&
      extended->GetExtendedEventType() == written->GetExtendedEventType()) {
    return true;
  }
  return Error(here, ErrorClass::property, ErrorCode::optionalFunctionalityNotSupported,
               "Event_Parameters written for extended algorithm vendor [%u] type [%u], which this Event Enrollment "
               "cannot switch to",
               written->GetVendorId(), written->GetExtendedEventType());
}

}  // namespace

Reliability BACnetStackEventEnrollmentObject::InputFaults::ToReliability() const {
  // An input that could not be read outranks a fault of the monitored object, so with both flags
  // set the result is unreliableOther.
  if (monitoredPropertyUnreadable || faultReferentUnreadable) return Reliability::unreliableOther;
  return monitoredObjectFault ? Reliability::monitoredObjectFault : Reliability::noFaultDetected;
}

std::optional<BACnetObjectIdentifier> BACnetStackEventEnrollmentObject::GetMonitoredLocalObject(
    uint32_t deviceInstance) const {
  // A reference without a device identifier counts as local. With one, the instance decides: for
  // deviceInstance 100, a reference to device 100 is local and one to device 200 gives nullopt.
  const bool remote =
      reference_.HasDeviceIdentifier() && reference_.GetDeviceIdentifier().GetInstance() != deviceInstance;
  if (!reference_.IsValid() || remote) return std::nullopt;
  return reference_.GetObjectIdentifier();
}

bool BACnetStackEventEnrollmentObject::ReferencesObject(BACnetObjectIdentifier object) const {
  // An invalid reference matches nothing, whatever its object identifier holds.
  return reference_.IsValid() && reference_.GetObjectIdentifier() == object;
}

bool BACnetStackEventEnrollmentObject::ReferencesProperty(BACnetObjectIdentifier object, PropertyId property) const {
  return ReferencesObject(object) && reference_.GetPropertyIdentifier() == property;
}

void BACnetStackEventEnrollmentObject::RenumberDevice(uint32_t oldInstance, uint32_t newInstance) {
  reference_.UpdateDeviceInstance(oldInstance, newInstance);
  // The algorithms are told as well, so that device references of their own follow the renumbering
  // together with the monitored one. Either algorithm may be absent.
  if (auto* algorithm = GetEventAlgorithm()) algorithm->UpdateDeviceInstance(oldInstance, newInstance);
  if (auto* algorithm = GetFaultAlgorithm()) algorithm->UpdateDeviceInstance(oldInstance, newInstance);
}

// Reading

namespace {

// The parameters' reads report under the object's read.
using AsGetProperty = ReportsAs<"QVRBACnetStack::BACnetStackEventEnrollmentObject::GetProperty">;

}  // namespace

PropertyResult BACnetStackEventEnrollmentObject::ReadGenerated(const ObjectContext&, const PropertyRead& read) {
  switch (read.property) {
    case PropertyId::eventType:
      // Without an algorithm the type reads as none instead of failing; Fault_Type does the same.
      return read.Answer<BACnetEventType>(GetEventAlgorithm() ? GetEventAlgorithm()->GetEventType() : EventType::none);
    case PropertyId::faultType:
      return read.Answer<BACnetFaultType>(GetFaultAlgorithm() ? GetFaultAlgorithm()->GetFaultType() : FaultType::none);
    case PropertyId::objectPropertyReference:
      return read.AnswerCopyOf(reference_);
    case PropertyId::eventParameters:
      return GetEventParametersProperty(read);
    case PropertyId::faultParameters:
      return GetFaultParametersProperty(read);
    case PropertyId::reliability:
      // Inhibition is tested first, so faults recorded by an earlier evaluation do not show while
      // it lasts.
      if (IsReliabilityEvaluationInhibited()) return read.Answer<BACnetReliability>(Reliability::noFaultDetected);
      return read.Answer<BACnetReliability>(GetReliability(inputFaults_.ToReliability(), false));
    default:
      return GetProperty(read);
  }
}

PropertyResult BACnetStackEventEnrollmentObject::GetEventParametersProperty(const PropertyRead& read) const {
  const BACnetEventAlgorithm* algorithm = GetEventAlgorithm();
  // No algorithm is not the same as an algorithm without parameters, so the read is declined and
  // not answered with valueNotInitialized.
  if (!algorithm) return RefuseParameters(read, false);
  auto parameters = TryMake<BACnetEventParameter>();
  if (!parameters) {
    return Abort({read.error, AsGetProperty()}, AbortReason::outOfResources,
                 "Out of memory when building the eventParameters");
  }
  if (algorithm->BuildEventParameters(*parameters)) return read.AnswerWith(std::move(parameters));
  // The algorithm is asked about missing parameters only after the build has failed, to tell a
  // refusal from a declined read.
  return RefuseParameters(read, algorithm->AreEventParametersUninitialized());
}

PropertyResult BACnetStackEventEnrollmentObject::GetFaultParametersProperty(const PropertyRead& read) const {
  // This default algorithm is of type none and builds the none alternative, so Fault_Parameters
  // stays readable when no fault algorithm is set. It must be declared before the reference that
  // may bind to it.
  const BACnetFaultAlgorithm none;
  const BACnetFaultAlgorithm& algorithm = GetFaultAlgorithm() ? *GetFaultAlgorithm() : none;
  auto parameters = TryMake<BACnetFaultParameter>();
  if (!parameters) {
    return Abort({read.error, AsGetProperty()}, AbortReason::outOfResources,
                 "Out of memory when building the faultParameters");
  }
  if (algorithm.BuildFaultParameters(*parameters)) return read.AnswerWith(std::move(parameters));
  return RefuseParameters(read, algorithm.AreFaultParametersUninitialized());
}

// Writing

PropertyResult BACnetStackEventEnrollmentObject::WriteGenerated(const ObjectContext& context,
                                                                const PropertyWrite& write) {
  switch (write.property) {
    // These are refused at once and never reach SetProperty, whatever the inherited code would do
    // with them.
    case PropertyId::ackedTransitions:
    case PropertyId::eventState:
    case PropertyId::eventType:
    case PropertyId::objectPropertyReference:
    case PropertyId::statusFlags:
    case PropertyId::eventTimeStamps:
    case PropertyId::faultType:
      return write.Refuse(ErrorCode::writeAccessDenied);
    case PropertyId::eventParameters:
      return SetEventParametersProperty(write);
    case PropertyId::faultParameters:
      return SetFaultParametersProperty(write);
    default:
      return SetProperty(context, write);
  }
}

PropertyResult BACnetStackEventEnrollmentObject::SetEventParametersProperty(const PropertyWrite& write) {
  BACnetEventAlgorithm* algorithm = GetEventAlgorithm();
  // Worked out before the value is looked at, because it selects the error for a wrong datatype:
  // invalidDataType if the parameters are writable, writeAccessDenied if they are not.
  const bool writable = algorithm && algorithm->AreEventParametersWritable();
  const auto* parameters = write.value.GetAs<BACnetEventParameter>();
  // Null covers both a value of another type and a BACnetEventParameter with no alternative
  // chosen.
  const BACnetEventParameterBase* arm = parameters ? parameters->GetParameter() : nullptr;
  if (!arm) {
    return Error(write.error, ErrorClass::property,
                 writable ? ErrorCode::invalidDataType : ErrorCode::writeAccessDenied,
                 "Event_Parameters written with something that is not a BACnetEventParameter");
  }
  // A different algorithm is reported before missing write access, so the error names the mismatch
  // even when the parameters are read-only.
  if (!CheckSameAlgorithm(algorithm, *arm, write.error)) return PropertyResult::failed;
  if (!writable) {
    return Error(write.error, ErrorClass::property, ErrorCode::writeAccessDenied,
                 "Event_Parameters is not writable for this Event Enrollment's event algorithm");
  }
  return algorithm->ApplyEventParameters(*arm, write.error);
}

// The write makes a new algorithm, so it may change Fault_Type, and a refusal leaves the old one untouched.
PropertyResult BACnetStackEventEnrollmentObject::SetFaultParametersProperty(const PropertyWrite& write) {
  const auto* parameters = write.value.GetAs<BACnetFaultParameter>();
  if (!parameters) {
    return Error(write.error, ErrorClass::property, ErrorCode::invalidDataType,
                 "Fault_Parameters written with something that is not a BACnetFaultParameter");
  }
  const BACnetFaultParameterBase* arm = parameters->GetParameter();
  if (!arm) {
    return Error(write.error, ErrorClass::property, ErrorCode::invalidDataType,
                 "Fault_Parameters written with no active CHOICE alternative");
  }
  // The new algorithm stays in this local until every check has passed. An early return destroys
  // it, and the enrollment keeps the one it had.
  auto algorithm = BACnetFaultAlgorithm::FaultAlgorithmFactoryByFaultType(arm->GetFaultType());
  if (!algorithm) {
    return Error(write.error, ErrorClass::property, ErrorCode::optionalFunctionalityNotSupported,
                 "Fault_Parameters written for unsupported faultType=[%u]", arm->GetChoiceNumber());
  }
  // Tested ahead of ApplyFaultParameters because the error differs: this choice gives
  // optionalFunctionalityNotSupported, while a refusal by the algorithm gives valueOutOfRange.
  if (BACnetStateFaultAlgorithm::HasUnsupportedIntegerValueState(*arm)) {
    return Error(write.error, ErrorClass::property, ErrorCode::optionalFunctionalityNotSupported,
                 "Fault_Parameters written with a fault-state fault value under the unsupported integer-value choice");
  }
  if (!algorithm->ApplyFaultParameters(*arm)) {
    return Error(write.error, ErrorClass::property, ErrorCode::valueOutOfRange,
                 "Fault_Parameters written with parameters the faultType=[%u] algorithm cannot take",
                 arm->GetChoiceNumber());
  }
  SetFaultAlgorithmAndTakeControl(std::move(algorithm));
  // This flag described an input of the replaced algorithm. The other two input faults concern the
  // monitored object and stay until SetInputFaults is next called.
  inputFaults_.faultReferentUnreadable = false;
  return PropertyResult::served;
}

}  // namespace QVRBACnetStack
