/*
 * Holds an unsigned number of up to 64 bits under the same datatype as the 32-bit class, so the
 * two look alike on the wire. SetValue derives the content length from the number, and Decode ends
 * in SetValue as well. Equality again rests on the number and not on the class.
 */
#include "stack/encoding/primitives/BACnetPrimitiveUINT64.h"

#include "stack/encoding/rendering/RenderedText.h"
#include "stack/encoding/text/NumberText.h"

namespace QVRBACnetStack {

BACnetPrimitiveUINT64::BACnetPrimitiveUINT64() : Cloneable(Datatype::unsignedInteger) {}

BACnetPrimitiveUINT64::BACnetPrimitiveUINT64(uint64_t value) : BACnetPrimitiveUINT64() { SetValue(value); }

bool BACnetPrimitiveUINT64::SetValue(uint64_t value) {
  value_ = value;
  // 4294967296 is the first number past 32 bits and takes five octets, 01 00 00 00 00.
  return MarkSet(CountSignificantOctets(value));
}

bool BACnetPrimitiveUINT64::GetValueAsUInt64(uint64_t& value) const {
  value = value_;
  return true;
}

size_t BACnetPrimitiveUINT64::Decode(Octets input, BACnetStackErrorContainer& error) {
  Reset();
  const auto element = ReadInteger(input, error, sizeof value_, "Cannot extract Property length ");
  if (!element) return 0;
  // Accept comes first and its count is kept, because SetValue then replaces the recorded length
  // with the one the number needs.
  const size_t length = Accept(*element);
  SetValue(ReadBigEndian<uint64_t>(element->GetContent()));
  return length;
}

size_t BACnetPrimitiveUINT64::Encode(MutableOctets output, BACnetStackErrorContainer& error) const {
  return WriteNumber(output, error, value_, "Invalid primitive unsigned64 object");
}

bool BACnetPrimitiveUINT64::IsEqual(const BACnetObjectBase& other) const {
  const auto* that = dynamic_cast<const BACnetPrimitiveBase*>(&other);
  uint64_t number = 0;
  // A primitive that cannot give its value as an unsigned number makes this false before the
  // numbers are compared.
  return that && that->GetValueAsUInt64(number) && number == value_;
}

void BACnetPrimitiveUINT64::Reset() {
  BACnetPrimitiveBase::Reset();
  value_ = 0;
}

std::string BACnetPrimitiveUINT64::GetValueString() const {
  return RenderedText([&]() -> std::string { return UInt64ToString(value_); });
}

bool BACnetPrimitiveUINT64::GetAttributes(RenderAttributes& attributes) const {
  return RenderedAttributes(
      attributes, [&](RenderAttributes& added) -> bool { return GetAttributesWithValue(added, GetValueString()); });
}

}  // namespace QVRBACnetStack
