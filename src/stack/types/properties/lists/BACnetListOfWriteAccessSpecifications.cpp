#include "stack/types/properties/lists/BACnetListOfWriteAccessSpecifications.h"

namespace QVRBACnetStack {
namespace {

bool RefuseOverBudget(const FailureContext& here) {
  return Abort(here, AbortReason::bufferOverflow, "WritePropertyMultiple property values exceed the budget of [%zu]",
               BACnetListOfWriteAccessSpecifications::kMaxListedProperties);
}

}  // namespace

bool BACnetListOfWriteAccessSpecifications::Insert(std::unique_ptr<BACnetWriteAccessSpecification>&& entry) {
  if (!entry) return Log().Error("Invalid parameters, writeAccessSpecification is NULL");
  return InsertObjectAndTakeControl(std::move(entry));
}

bool BACnetListOfWriteAccessSpecifications::Insert(ObjectType type, uint32_t instance, PropertyId property,
                                                   const BACnetAbstractSyntaxType& value,
                                                   std::optional<uint32_t> arrayIndex,
                                                   std::optional<uint8_t> priority) {
  if (!BACnetObjectIdentifier::Fits(type, instance)) {
    return Log().Error("object identifier out of range, type=[%u] instance=[%u]", static_cast<unsigned>(type),
                       instance);
  }
  auto write = TryMake<BACnetPropertyValue>(property, CloneOf(value), arrayIndex, priority);
  if (!write) return Log().Error("out of memory creating the propertyValue");
  if (!write->IsValid())
    return Log().Error("invalid propertyValue (e.g. a priority outside 1..16, or an invalid property value)");

  BACnetWriteAccessSpecification* entry = IsEmpty() ? nullptr : GetObjectAt(GetSize() - 1);
  std::unique_ptr<BACnetWriteAccessSpecification> newEntry;
  if (!entry || entry->GetObjectIdentifier().GetObjectType() != type ||
      entry->GetObjectIdentifier().GetInstance() != instance) {
    newEntry = TryMake<BACnetWriteAccessSpecification>(type, instance);
    entry = newEntry.get();
  }
  if (!entry) return Log().Error("Out of memory creating the WriteAccessSpecification");
  if (!entry->InsertPropertyValueAndTakeControl(std::move(write))) {
    // An entry held already that could not take the value is left invalid, and so the list that holds it: it no
    // longer encodes.
    if (!newEntry) SetValid(false);
    return Log().Error("failed to insert the propertyValue");
  }
  return !newEntry || Insert(std::move(newEntry));
}

size_t BACnetListOfWriteAccessSpecifications::Decode(Octets input, BACnetStackErrorContainer& error) {
  // The values of all the entries draw on one set of budgets.
  const DecodeBudgetGuard budget(error);
  return BACnetAccessList::Decode(input, error);
}

std::unique_ptr<BACnetObjectBase> BACnetListOfWriteAccessSpecifications::Clone() const {
  return CheckClone(TryMake<BACnetListOfWriteAccessSpecifications>(*this),
                    "Out of memory when cloning a BACnetWriteAccessSpecification");
}

bool BACnetListOfWriteAccessSpecifications::DecodeEntry(FieldReader& reader, size_t& listed,
                                                        const FailureContext& here) {
  if (GetSize() >= kMaxElements) {
    return Abort(here, AbortReason::bufferOverflow,
                 "WriteAccessSpecification count exceeds STACK_OPTION_MAX_SEQUENCE_OF_ELEMENTS=[%zu]", kMaxElements);
  }
  if (listed >= kMaxListedProperties) return RefuseOverBudget(here);
  auto entry = ReadEntry(reader, here, "WriteAccessSpecification");
  if (!entry) return false;
  if (entry->CountListedProperties() == 0) {
    return Reject(here, RejectReason::missingRequiredParameter,
                  "a WriteAccessSpecification has an empty listOfProperties");
  }
  listed += entry->CountListedProperties();
  return listed <= kMaxListedProperties ? AppendDecoded(std::move(entry), here) : RefuseOverBudget(here);
}

}  // namespace QVRBACnetStack
