/*
 * Turns the FAULT bit of a monitored status-flags bitstring into a reliability of member-fault or
 * back. Run checks the value, records the object's own status flags and then leaves the transition
 * to the inherited Follow. The reference to the monitored flags enters through
 * SetAlgorithmPropertyReference, directly or by way of ApplyFaultParameters, and
 * BuildFaultParameters writes it back out.
 */
#include "stack/reporting/faults/BACnetStatusFlagsFaultAlgorithm.h"

#include "stack/types/events/fault/FaultArms.h"

namespace QVRBACnetStack {
namespace {

// The texts are matched by position: missing reference, out of memory, other failure.
constexpr FaultArmTexts kArmTexts{
    "the fault-status-flags Fault_Parameters needs a status-flags-reference [0]; call "
    "SetAlgorithmPropertyReference first",
    "Out of memory when building the fault-status-flags fault parameters",
    "failed to build the fault-status-flags fault parameters"};

}  // namespace

bool BACnetStatusFlagsFaultAlgorithm::CanObjectPropertyBeMonitoredByFault(ObjectType type, PropertyId property) const {
  return HasDatatype(type, property, {Datatype::bitString});
}

RunResult BACnetStatusFlagsFaultAlgorithm::Run(const AlgorithmInput& input, EventValues* eventValues) {
  if (!input.value.IsValid()) return FailRun("invalid monitoredValue");
  const auto* flags = input.value.GetAs<BACnetPrimitiveBitSTRING>();
  // The bit's index must lie below the bit count, or GetBit would read beyond the string. With
  // FAULT at index 1, a one-bit string is refused and a two-bit one is accepted.
  if (!flags || flags->GetBitCount() <= BACnetStatusFlags::fault) {
    return FailRun("monitoredValue is not a valid StatusFlags bitstring");
  }
  // These flags come with the input and are separate from the monitored ones in input.value.
  if (!SetStatusFlags(input.statusFlags)) return FailRun("failed to set the statusFlags");
  return Follow(flags->GetBit(BACnetStatusFlags::fault), Reliability::memberFault, eventValues);
}

bool BACnetStatusFlagsFaultAlgorithm::CreateEventValues(EventValues& eventValues) const {
  eventValues = BuildChangeOfReliabilityEventValues();
  return eventValues != nullptr;
}

bool BACnetStatusFlagsFaultAlgorithm::ApplyFaultParameters(const BACnetFaultParameterBase& arm) {
  // IsOwnArm must come first, since the static_cast does no check of its own.
  return IsOwnArm(arm) && SetAlgorithmPropertyReference(
                              static_cast<const BACnetFaultParameterFaultStatusFlags&>(arm).GetStatusFlagsReference());
}

bool BACnetStatusFlagsFaultAlgorithm::SetAlgorithmPropertyReference(
    const BACnetDeviceObjectPropertyReference& reference) {
  if (!reference.IsValid()) {
    // An invalid reference leaves the former one in place.
    return Log().Error("the fault-status-flags status-flags-reference [0] is not a valid reference");
  }
  reference_ = reference;
  return true;
}

bool BACnetStatusFlagsFaultAlgorithm::BuildFaultParameters(BACnetFaultParameter& parameters) const {
  auto arm = MakeArmWithReference<BACnetFaultParameterFaultStatusFlags>(
      &BACnetFaultParameterFaultStatusFlags::SetStatusFlagsReference, kArmTexts);
  return arm && parameters.SetParameterAndTakeControl(std::move(arm));
}

}  // namespace QVRBACnetStack
