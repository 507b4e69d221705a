#include "stack/types/properties/lists/BACnetSequenceOfPropertyValue.h"

#include "stack/encoding/Failure.h"
#include "stack/encoding/codec/FieldReader.h"
#include "stack/profile/PropertyDatatype.h"

namespace QVRBACnetStack {
namespace {

// What decoding one element came to.
struct Element {
  size_t length = 0;
  bool isUntyped = false;
};

// The value starts with a context tag, which only the property's constructed type could have made sense of.
bool IsUntyped(const BACnetPropertyValue& value, ObjectType objectType) {
  const Datatype first = value.GetValue() ? value.GetValue()->GetDatatypeAt(0) : Datatype::none;
  if (first != Datatype::unknownApdu && first != Datatype::abstractSyntaxType) return false;
  return IsConstructedDatatype(GetDatatype(objectType, value.GetPropertyIdentifier(), value.GetPropertyArrayIndex()));
}

Element DecodeLeniently(BACnetPropertyValue& value, Octets input, ObjectType objectType,
                        BACnetStackErrorContainer& error) {
  BACnetStackErrorContainer scratch = error;
  const size_t typedLength = value.DecodeWithObjectType(input, objectType, scratch);
  error.CopyBudgets(scratch);
  // A spent budget or exhausted memory is no fault of this one value.
  if (scratch.IsSet() && scratch.GetKind() == OutcomeKind::abort) return {Abort(error, scratch.GetAbortReason())};
  if (typedLength != 0 && !scratch.IsSet()) return {typedLength};

  const size_t length = value.Decode(input, error);
  return {length, length != 0 && IsUntyped(value, objectType)};
}

}  // namespace

size_t BACnetSequenceOfPropertyValue::DecodeWithObjectType(Octets input, ObjectType objectType,
                                                           BACnetStackErrorContainer& error, Mode mode,
                                                           std::vector<uint32_t>* untypedPositions) {
  Reset();
  if (untypedPositions) untypedPositions->clear();
  const DecodeBudgetGuard budget(error);
  FieldReader reader(input, error);
  return ReadValues(reader, objectType, mode, untypedPositions) ? reader.GetUsed() : Discard();
}

bool BACnetSequenceOfPropertyValue::ReadValues(FieldReader& reader, ObjectType objectType, Mode mode,
                                               std::vector<uint32_t>* untypedPositions) {
  const FailureContext here(reader.GetError(), Log().InClass(typeid(*this), "DecodeWithObjectType"));
  if (reader.IsAtEnd()) return Reject(here, RejectReason::invalidTag, "Invalid parameters");

  while (!reader.IsAtEndOfValue()) {
    if (!reader.PeekTag()) return RejectUnlessSet(here, RejectReason::invalidTag, "decoding tag");
    auto value = TryMake<BACnetPropertyValue>();
    if (!value) return Abort(here, AbortReason::outOfResources, "out of memory");

    const Element element = mode == Mode::lenient
                                ? DecodeLeniently(*value, reader.GetRest(), objectType, here.error)
                                : Element{value->DecodeWithObjectType(reader.GetRest(), objectType, here.error)};
    if (here.error.IsSet())
      return here.site.Error("Error decoding BACnetPropertyValue in BACnetSequenceOfPropertyValue");
    if (!reader.Advance(element.length) || !AppendDecoded(std::move(value), here)) return false;

    if (!element.isUntyped || !untypedPositions) continue;
    if (!TryAllocate([&] { untypedPositions->push_back(static_cast<uint32_t>(GetSize())); }))
      return AbortOutOfMemory(here);
  }
  return true;
}

}  // namespace QVRBACnetStack
