#include "stack/reporting/faults/ChangeOfReliability.h"

namespace QVRBACnetStack {

std::unique_ptr<ChangeOfReliability> MakeChangeOfReliability(Reliability reliability, bool overridden,
                                                             bool outOfService, const LogSite& site) {
  auto values = TryMake<ChangeOfReliability>();
  if (!values) return site.Error("out of memory when creating the changeOfReliability eventValues");
  if (!values->SetReliability(reliability)) {
    return site.Error("failed to set the reliability in the changeOfReliability notification parameters");
  }
  if (!values->SetStatusFlags(IsFault(reliability), IsFault(reliability), overridden, outOfService)) {
    return site.Error("failed to set the statusFlags in the changeOfReliability notification parameters");
  }
  return values;
}

bool InsertChangeOfReliabilityPropertyValue(ChangeOfReliability& eventValues, PropertyId property,
                                            const BACnetAbstractSyntaxType& value, const LogSite& site) {
  if (!value.IsValid()) return site.Error("no changeOfReliability, or an invalid value, for the propertyValue");
  auto propertyValue = TryMake<BACnetPropertyValue>(property, CloneOf(value));
  if (!propertyValue || !propertyValue->IsValid()) {
    return site.Error("failed to build the changeOfReliability propertyValue");
  }
  if (!eventValues.InsertPropertyValueAndTakeControl(std::move(propertyValue))) {
    return site.Error("failed to insert the propertyValue into the changeOfReliability eventValues");
  }
  return true;
}

std::unique_ptr<ChangeOfReliability> CreateChangeOfReliabilityEventValues(Reliability reliability,
                                                                          const BACnetAbstractSyntaxType& value,
                                                                          const BACnetAbstractSyntaxType* statusFlags,
                                                                          PropertyId property) {
  const auto* flags = statusFlags ? statusFlags->GetAs<BACnetPrimitiveBitSTRING>() : nullptr;
  const bool hasFlags = flags && flags->IsValid() && flags->GetBitCount() == BACnetStatusFlags::kBitCount;
  auto values = MakeChangeOfReliability(reliability, hasFlags && flags->GetBit(BACnetStatusFlags::overridden),
                                        hasFlags && flags->GetBit(BACnetStatusFlags::outOfService));
  if (values && value.IsValid() && !InsertChangeOfReliabilityPropertyValue(*values, property, value)) return nullptr;
  return values;
}

}  // namespace QVRBACnetStack
