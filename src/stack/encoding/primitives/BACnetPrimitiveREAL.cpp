/*
 * Codes a single-precision number by treating its four octets as a 32-bit unsigned integer, most
 * significant octet first. Decode, Encode and IsEqual all work on that bit pattern, so no rounding
 * or conversion takes place between the wire and the stored float.
 */
#include "stack/encoding/primitives/BACnetPrimitiveREAL.h"

#include <bit>

#include "stack/encoding/rendering/RenderedText.h"
#include "stack/encoding/text/NumberText.h"

namespace QVRBACnetStack {

BACnetPrimitiveREAL::BACnetPrimitiveREAL() : Cloneable(Datatype::real) {}

BACnetPrimitiveREAL::BACnetPrimitiveREAL(float value) : BACnetPrimitiveREAL() { SetValue(value); }

// Takes any float, infinities and NaN included, since no range is checked.
bool BACnetPrimitiveREAL::SetValue(float value) {
  value_ = value;
  return MarkSet(sizeof value_);
}

size_t BACnetPrimitiveREAL::Decode(Octets input, BACnetStackErrorContainer& error) {
  Reset();
  const auto element = ReadFixedLength(input, error, sizeof value_, "Can not extract Property length ");
  if (!element) return 0;
  // The octets 3F 80 00 00 become 0x3F800000, which is 1.0.
  value_ = std::bit_cast<float>(ReadBigEndian<uint32_t>(element->GetContent()));
  return Accept(*element);
}

size_t BACnetPrimitiveREAL::Encode(MutableOctets output, BACnetStackErrorContainer& error) const {
  return WriteNumber(output, error, std::bit_cast<uint32_t>(value_), "Invalid primitive real object");
}

size_t BACnetPrimitiveREAL::GetMinimumMemoryCount() const { return MeasureElement(sizeof value_); }

bool BACnetPrimitiveREAL::IsEqual(const BACnetObjectBase& other) const {
  const auto* that = dynamic_cast<const BACnetPrimitiveREAL*>(&other);
  // Comparing bits makes a NaN equal to another with the same pattern, and keeps 0.0 apart from
  // -0.0; the float operator would answer the opposite in both cases.
  return that && std::bit_cast<uint32_t>(value_) == std::bit_cast<uint32_t>(that->value_);
}

void BACnetPrimitiveREAL::Reset() {
  BACnetPrimitiveBase::Reset();
  value_ = 0;
}

std::string BACnetPrimitiveREAL::GetValueString() const {
  return RenderedText([&]() -> std::string { return WithDecimalPoint(FloatToString(value_)); });
}

bool BACnetPrimitiveREAL::GetAttributes(RenderAttributes& attributes) const {
  return RenderedAttributes(
      attributes, [&](RenderAttributes& added) -> bool { return GetAttributesWithValue(added, GetValueString()); });
}

}  // namespace QVRBACnetStack
