#include "stack/encoding/primitives/BACnetPrimitiveINT.h"

#include "stack/encoding/rendering/RenderedText.h"
#include "stack/encoding/text/NumberText.h"

namespace QVRBACnetStack {

BACnetPrimitiveINT::BACnetPrimitiveINT() : Cloneable(Datatype::signedInteger) {}

BACnetPrimitiveINT::BACnetPrimitiveINT(int32_t value) : BACnetPrimitiveINT() { SetValue(value); }

bool BACnetPrimitiveINT::SetValue(int32_t value) {
  value_ = value;
  // The bits that differ from the sign, and one more for the sign itself.
  const auto magnitude = static_cast<uint64_t>(value < 0 ? ~value : value);
  return MarkSet(CountSignificantOctets(magnitude << 1));
}

size_t BACnetPrimitiveINT::Decode(Octets input, BACnetStackErrorContainer& error) {
  Reset();
  const auto element = ReadInteger(input, error, sizeof value_, "Can not extract Property length ");
  if (!element) return 0;
  const Octets content = element->GetContent();
  // The first octet carries the sign.
  int32_t value = static_cast<int8_t>(content[0]);
  for (const uint8_t octet : content.subspan(1)) value = value << 8 | octet;
  const size_t length = Accept(*element);
  SetValue(value);
  return length;
}

size_t BACnetPrimitiveINT::Encode(MutableOctets output, BACnetStackErrorContainer& error) const {
  return WriteNumber(output, error, static_cast<uint32_t>(value_), "Invalid primitive integer object");
}

bool BACnetPrimitiveINT::IsEqual(const BACnetObjectBase& other) const {
  const auto* that = dynamic_cast<const BACnetPrimitiveINT*>(&other);
  return that && value_ == that->value_;
}

void BACnetPrimitiveINT::Reset() {
  BACnetPrimitiveBase::Reset();
  value_ = 0;
}

std::string BACnetPrimitiveINT::GetValueString() const {
  return RenderedText([&]() -> std::string { return Int32ToString(value_); });
}

bool BACnetPrimitiveINT::GetAttributes(RenderAttributes& attributes) const {
  return RenderedAttributes(
      attributes, [&](RenderAttributes& added) -> bool { return GetAttributesWithValue(added, GetValueString()); });
}

}  // namespace QVRBACnetStack
