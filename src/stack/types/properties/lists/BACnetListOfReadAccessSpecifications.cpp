#include "stack/types/properties/lists/BACnetListOfReadAccessSpecifications.h"

namespace QVRBACnetStack {
namespace {

bool RefuseOverBudget(const FailureContext& here) {
  return Abort(here, AbortReason::bufferOverflow, "ReadPropertyMultiple property references exceed the budget of [%zu]",
               BACnetListOfReadAccessSpecifications::kMaxListedProperties);
}

}  // namespace

bool BACnetListOfReadAccessSpecifications::Insert(ObjectType type, uint32_t instance, PropertyId property,
                                                  std::optional<uint32_t> arrayIndex) {
  if (!BACnetObjectIdentifier::Fits(type, instance)) {
    return Log().Error("object identifier out of range, type=[%u] instance=[%u]", static_cast<unsigned>(type),
                       instance);
  }
  auto reference = TryMake<BACnetPropertyReference>(property, arrayIndex);
  if (!reference) return Log().Error("out of memory for creating propertyReference");
  if (BACnetReadAccessSpecification* entry = FindEntry({type, instance})) {
    if (entry->InsertPropertyReferenceAndTakeControl(std::move(reference))) return true;
    // The entry that could not take the reference is left invalid, and so the list that holds it: it no
    // longer encodes.
    SetValid(false);
    return false;
  }

  auto entry = TryMake<BACnetReadAccessSpecification>(type, instance);
  if (!entry) return Log().Error("out of memory for creating ReadAccessSpecification");
  return entry->InsertPropertyReferenceAndTakeControl(std::move(reference)) &&
         InsertObjectAndTakeControl(std::move(entry));
}

std::unique_ptr<BACnetObjectBase> BACnetListOfReadAccessSpecifications::Clone() const {
  return CheckClone(TryMake<BACnetListOfReadAccessSpecifications>(*this),
                    "Out of memory when copying BACnetListOfReadAccessSpecifications");
}

bool BACnetListOfReadAccessSpecifications::DecodeEntry(FieldReader& reader, size_t& listed,
                                                       const FailureContext& here) {
  if (listed >= kMaxListedProperties) return RefuseOverBudget(here);
  auto entry = ReadEntry(reader, here, "ReadAccessSpecification");
  if (!entry) return false;
  if (entry->CountListedProperties() == 0) {
    return Reject(here, RejectReason::missingRequiredParameter,
                  "a ReadAccessSpecification has an empty listOfPropertyReferences");
  }
  listed += entry->CountListedProperties();
  return listed <= kMaxListedProperties ? AppendDecoded(std::move(entry), here) : RefuseOverBudget(here);
}

}  // namespace QVRBACnetStack
