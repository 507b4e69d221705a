#include "stack/encoding/primitives/BACnetPrimitiveDOUBLE.h"

#include <bit>

#include "stack/encoding/rendering/RenderedText.h"
#include "stack/encoding/text/NumberText.h"

namespace QVRBACnetStack {

BACnetPrimitiveDOUBLE::BACnetPrimitiveDOUBLE() : Cloneable(Datatype::doubleReal) {}

BACnetPrimitiveDOUBLE::BACnetPrimitiveDOUBLE(double value) : BACnetPrimitiveDOUBLE() { SetValue(value); }

bool BACnetPrimitiveDOUBLE::SetValue(double value) {
  value_ = value;
  return MarkSet(sizeof value_);
}

size_t BACnetPrimitiveDOUBLE::Decode(Octets input, BACnetStackErrorContainer& error) {
  Reset();
  const auto element = ReadFixedLength(input, error, sizeof value_, "Can not extract Property length ");
  if (!element) return 0;
  value_ = std::bit_cast<double>(ReadBigEndian<uint64_t>(element->GetContent()));
  return Accept(*element);
}

size_t BACnetPrimitiveDOUBLE::Encode(MutableOctets output, BACnetStackErrorContainer& error) const {
  return WriteNumber(output, error, std::bit_cast<uint64_t>(value_), "Invalid primitive double object");
}

size_t BACnetPrimitiveDOUBLE::GetMinimumMemoryCount() const { return MeasureElement(sizeof value_); }

bool BACnetPrimitiveDOUBLE::IsEqual(const BACnetObjectBase& other) const {
  const auto* that = dynamic_cast<const BACnetPrimitiveDOUBLE*>(&other);
  return that && std::bit_cast<uint64_t>(value_) == std::bit_cast<uint64_t>(that->value_);
}

void BACnetPrimitiveDOUBLE::Reset() {
  BACnetPrimitiveBase::Reset();
  value_ = 0;
}

std::string BACnetPrimitiveDOUBLE::GetValueString() const {
  return RenderedText([&]() -> std::string { return WithDecimalPoint(DoubleToString(value_)); });
}

bool BACnetPrimitiveDOUBLE::GetAttributes(RenderAttributes& attributes) const {
  return RenderedAttributes(
      attributes, [&](RenderAttributes& added) -> bool { return GetAttributesWithValue(added, GetValueString()); });
}

}  // namespace QVRBACnetStack
