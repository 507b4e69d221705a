/*
 * Builds the event values of a reliability change in two layers. MakeChangeOfReliability sets the
 * reliability and the status flags, and CreateChangeOfReliabilityEventValues adds the property
 * value to that result. Both give null on failure, so a caller never gets half-filled values.
 */
#include "stack/reporting/faults/ChangeOfReliability.h"

#include "stack/reporting/faults/BACnetFaultAlgorithm.h"

namespace QVRBACnetStack {

std::unique_ptr<ChangeOfReliability> MakeChangeOfReliability(Reliability reliability, bool overridden,
                                                             bool outOfService, const LogSite& site) {
  auto values = TryMake<ChangeOfReliability>();
  if (!values) return site.Error("out of memory when creating the changeOfReliability eventValues");
  if (!values->SetReliability(reliability)) {
    return site.Error("failed to set the reliability in the changeOfReliability notification parameters");
  }
  // The first two flags are IN_ALARM and FAULT. A fault on an object that is out of service gives
  // true, true, false, true; a return to no-fault-detected clears the first two.
  if (!values->SetStatusFlags(IsFault(reliability), IsFault(reliability), overridden, outOfService)) {
    return site.Error("failed to set the statusFlags in the changeOfReliability notification parameters");
  }
  return values;
}

std::unique_ptr<ChangeOfReliability> CreateChangeOfReliabilityEventValues(Reliability reliability,
                                                                          const BACnetAbstractSyntaxType& value,
                                                                          const BACnetAbstractSyntaxType* statusFlags,
                                                                          PropertyId property) {
  const auto* flags = statusFlags ? statusFlags->GetAs<BACnetPrimitiveBitSTRING>() : nullptr;
  // A bitstring of another length is not trusted for single bits: overridden and out-of-service
  // then both count as false.
  const bool hasFlags = flags && flags->IsValid() && flags->GetBitCount() == BACnetStatusFlags::kBitCount;
  auto values = MakeChangeOfReliability(reliability, hasFlags && flags->GetBit(BACnetStatusFlags::overridden),
                                        hasFlags && flags->GetBit(BACnetStatusFlags::outOfService));
  if (values && value.IsValid() &&
      !BACnetFaultAlgorithm::InsertChangeOfReliabilityPropertyValue(*values, property, value))
    return nullptr;
  return values;
}

}  // namespace QVRBACnetStack
