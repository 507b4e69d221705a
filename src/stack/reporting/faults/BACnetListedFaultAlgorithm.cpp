/*
 * Turns a monitored list of faults into a reliability: an empty list is normal, a filled one is
 * faultsListed, and a changed one goes through the transition again. Run keeps two copies for
 * this: latestList_, which CreateEventValues reports, and reportedFaults_, with which the next
 * list is compared. The property reference has to be set before BuildFaultParameters can succeed,
 * but Run does not look at it.
 */
#include "stack/reporting/faults/BACnetListedFaultAlgorithm.h"

#include <set>
#include <string>

#include "stack/encoding/BACnetTag.h"
#include "stack/types/events/fault/FaultArms.h"

namespace QVRBACnetStack {
namespace {

using EncodedFaults = std::multiset<std::string>;

// Nothing unless every element is an application-tagged Enumerated.
std::optional<EncodedFaults> SplitFaults(const BACnetAbstractSyntaxType& list) {
  // Holds the octets that rest may point into, so it has to live until the loop ends.
  BACnetStackMemoryBuffer scratch;
  Octets rest = list.GetEncodedBuffer().GetOctets();
  // Elements without encoded octets are encoded first; otherwise the loop would take the list for
  // an empty one.
  if (rest.empty() && list.GetSize() > 0) {
    if (!scratch.Insert(list) || scratch.IsEmpty()) return std::nullopt;
    rest = scratch.GetOctets();
  }

  EncodedFaults faults;
  while (!rest.empty()) {
    BACnetTag tag;
    const size_t header = tag.Decode(rest);
    if (header == 0 || tag.IsContextSpecific() || Datatype{tag.GetTagNumber()} != Datatype::enumerated) {
      return std::nullopt;
    }
    // An entry is kept as tag and content together: the octets 91 02 91 05 (hex) give the same
    // multiset as 91 05 91 02. A length that runs past the end refuses the whole list.
    const size_t length = header + tag.GetContentLength();
    if (length > rest.size() || !TryAllocate([&] { faults.emplace(AsText(rest.first(length))); })) return std::nullopt;
    rest = rest.subspan(length);
  }
  return faults;
}

constexpr FaultArmTexts kArmTexts{
    "the fault-listed Fault_Parameters needs a fault-list-reference [0]; call SetAlgorithmPropertyReference first",
    "Out of memory when building the fault-listed fault parameters",
    "failed to build the fault-listed fault parameters"};

}  // namespace

bool BACnetListedFaultAlgorithm::IsFaultListEmpty(const BACnetAbstractSyntaxType& list) {
  return list.GetSize() == 0 && list.GetEncodedBuffer().IsEmpty();
}

bool BACnetListedFaultAlgorithm::AreFaultListsEqual(const BACnetAbstractSyntaxType& left,
                                                    const BACnetAbstractSyntaxType& right) {
  if (left.IsEqual(right)) return true;
  const std::optional<EncodedFaults> faults = SplitFaults(left);
  // When either list cannot be split the answer is false, so such lists are equal just when
  // IsEqual says so.
  return faults && faults == SplitFaults(right);
}

bool BACnetListedFaultAlgorithm::CanObjectPropertyBeMonitoredByFault(ObjectType type, PropertyId property) const {
  return IsListProperty(type, property);
}

RunResult BACnetListedFaultAlgorithm::Run(const AlgorithmInput& input, EventValues* eventValues) {
  if (!input.value.IsValid()) return FailRun("invalid monitoredValue");
  latestList_ = input.value;
  if (!SetStatusFlags(input.statusFlags)) return FailRun("failed to set the statusFlags");

  const bool inFault = GetReliability() == Reliability::faultsListed;
  if (!inFault && IsFault(GetReliability())) return RunResult::nothing;
  if (IsFaultListEmpty(input.value)) {
    reportedFaults_.reset();
    return inFault ? ChangeReliability(Reliability::noFaultDetected, eventValues) : RunResult::nothing;
  }
  // SetReliability can bring in faultsListed without a Run, and then there is no list to compare
  // with. An empty list, handled above, still ends that fault.
  if (inFault && !reportedFaults_) return FailRun("previousFaultsListed is NULL");
  if (inFault && AreFaultListsEqual(input.value, *reportedFaults_)) return RunResult::nothing;
  // After {2, 5}, the list {5, 2} has already answered nothing, while {2, 5, 5} gets here and
  // becomes the list to compare with.
  reportedFaults_ = input.value;
  return ChangeReliability(Reliability::faultsListed, eventValues);
}

bool BACnetListedFaultAlgorithm::CreateEventValues(EventValues& eventValues) const {
  if (latestList_) return CreateEventValuesWith(PropertyId::faultSignals, *latestList_, eventValues);
  eventValues.reset();
  return Log().Error("monitoredValue does not exist - CreateEventValues called before a successful Run()");
}

bool BACnetListedFaultAlgorithm::ApplyFaultParameters(const BACnetFaultParameterBase& arm) {
  // IsOwnArm has to come first, because the static_cast does not check the type.
  return IsOwnArm(arm) && SetAlgorithmPropertyReference(
                              static_cast<const BACnetFaultParameterFaultListed&>(arm).GetFaultListReference());
}

bool BACnetListedFaultAlgorithm::SetAlgorithmPropertyReference(const BACnetDeviceObjectPropertyReference& reference) {
  if (!reference.IsValid()) return Log().Error("the fault-listed fault-list-reference [0] is not a valid reference");
  reference_ = reference;
  return true;
}

bool BACnetListedFaultAlgorithm::BuildFaultParameters(BACnetFaultParameter& parameters) const {
  auto arm = MakeArmWithReference<BACnetFaultParameterFaultListed>(
      &BACnetFaultParameterFaultListed::SetFaultListReference, kArmTexts);
  return arm && parameters.SetParameterAndTakeControl(std::move(arm));
}

}  // namespace QVRBACnetStack
