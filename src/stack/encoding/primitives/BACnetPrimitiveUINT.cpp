/*
 * Holds an unsigned number of up to 32 bits whose encoded length depends on its size. SetValue
 * records that length along with the number, and Decode goes through SetValue too. Comparison is
 * by number across primitive classes, by way of GetValueAsUInt64.
 */
#include "stack/encoding/primitives/BACnetPrimitiveUINT.h"

#include "stack/encoding/rendering/RenderedText.h"
#include "stack/encoding/text/NumberText.h"

namespace QVRBACnetStack {

BACnetPrimitiveUINT::BACnetPrimitiveUINT() : Cloneable(Datatype::unsignedInteger) {}

BACnetPrimitiveUINT::BACnetPrimitiveUINT(uint32_t value) : BACnetPrimitiveUINT() { SetValue(value); }

bool BACnetPrimitiveUINT::SetValue(uint32_t value) {
  value_ = value;
  // 300 is 0x012C and so needs two octets, 01 2C.
  return MarkSet(CountSignificantOctets(value));
}

bool BACnetPrimitiveUINT::GetValueAsUInt64(uint64_t& value) const {
  value = value_;
  return true;
}

size_t BACnetPrimitiveUINT::Decode(Octets input, BACnetStackErrorContainer& error) {
  Reset();
  const auto element = ReadInteger(input, error, sizeof value_, "Cannot extract Property length ");
  if (!element) return 0;
  // The count to return is taken before SetValue, which marks the length afresh from the number.
  // Were content 00 05 accepted, the input would still advance past both octets, while the stored
  // length would be that of 5.
  const size_t length = Accept(*element);
  SetValue(ReadBigEndian<uint32_t>(element->GetContent()));
  return length;
}

size_t BACnetPrimitiveUINT::Encode(MutableOctets output, BACnetStackErrorContainer& error) const {
  return WriteNumber(output, error, value_, "Invalid primitive unsigned object");
}

bool BACnetPrimitiveUINT::IsEqual(const BACnetObjectBase& other) const {
  // The cast goes to the base class, so a 64-bit unsigned holding the same number is equal.
  // Comparing in 64 bits keeps 4294967297 from being cut down to 1.
  const auto* that = dynamic_cast<const BACnetPrimitiveBase*>(&other);
  uint64_t number = 0;
  return that && that->GetValueAsUInt64(number) && number == value_;
}

void BACnetPrimitiveUINT::Reset() {
  BACnetPrimitiveBase::Reset();
  value_ = 0;
}

std::string BACnetPrimitiveUINT::GetValueString() const {
  return RenderedText([&]() -> std::string { return UInt32ToString(value_); });
}

bool BACnetPrimitiveUINT::GetAttributes(RenderAttributes& attributes) const {
  return RenderedAttributes(
      attributes, [&](RenderAttributes& added) -> bool { return GetAttributesWithValue(added, GetValueString()); });
}

}  // namespace QVRBACnetStack
