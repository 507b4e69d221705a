#include "stack/types/properties/lists/BACnetListOfReadAccessResults.h"

namespace QVRBACnetStack {

bool BACnetListOfReadAccessResults::Insert(ObjectType type, uint32_t instance, PropertyId property,
                                           const BACnetError& accessError, std::optional<uint32_t> arrayIndex) {
  return Insert(type, instance, TryMake<BACnetReadResult>(property, accessError, arrayIndex));
}

bool BACnetListOfReadAccessResults::Insert(ObjectType type, uint32_t instance, PropertyId property,
                                           std::unique_ptr<BACnetAbstractSyntaxType> value,
                                           std::optional<uint32_t> arrayIndex) {
  return Insert(type, instance, TryMake<BACnetReadResult>(property, std::move(value), arrayIndex));
}

bool BACnetListOfReadAccessResults::Insert(ObjectType type, uint32_t instance,
                                           std::unique_ptr<BACnetReadResult> result) {
  if (!result) return Log().Error("Out of memory creating the ReadResult");
  if (!BACnetObjectIdentifier::Fits(type, instance)) {
    return Log().Error("object identifier out of range, type=[%u] instance=[%u]", static_cast<unsigned>(type),
                       instance);
  }
  // One invalid result would keep the whole answer from encoding.
  if (!result->IsValid()) return false;
  if (BACnetReadAccessResult* entry = FindEntry({type, instance})) {
    if (entry->InsertReadResultAndTakeControl(std::move(result))) return true;
    // The entry that could not take the result is left invalid, and so the list that holds it: it no longer encodes.
    SetValid(false);
    return false;
  }

  auto entry = TryMake<BACnetReadAccessResult>(type, instance);
  if (!entry) return Log().Error("Out of memory creating the ReadAccessResult");
  return entry->InsertReadResultAndTakeControl(std::move(result)) && InsertObjectAndTakeControl(std::move(entry));
}

std::unique_ptr<BACnetObjectBase> BACnetListOfReadAccessResults::Clone() const {
  return CheckClone(TryMake<BACnetListOfReadAccessResults>(*this),
                    "Out of memory when cloning a BACnetReadAccessResult");
}

bool BACnetListOfReadAccessResults::DecodeEntry(FieldReader& reader, size_t& /*listed*/, const FailureContext& here) {
  auto entry = ReadEntry(reader, here, "ReadAccessResult");
  return entry && AppendDecoded(std::move(entry), here);
}

}  // namespace QVRBACnetStack
