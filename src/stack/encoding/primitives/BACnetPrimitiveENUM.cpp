#include "stack/encoding/primitives/BACnetPrimitiveENUM.h"

#include "stack/encoding/Failure.h"
#include "stack/encoding/rendering/RenderedText.h"
#include "stack/encoding/text/NumberText.h"

namespace QVRBACnetStack {

BACnetPrimitiveENUM::BACnetPrimitiveENUM() : Cloneable(Datatype::enumerated) {}

BACnetPrimitiveENUM::BACnetPrimitiveENUM(uint32_t value) : BACnetPrimitiveENUM() {
  BACnetPrimitiveENUM::SetValue(value);
}

BACnetPrimitiveENUM& BACnetPrimitiveENUM::operator=(const BACnetPrimitiveENUM& other) {
  // Read first: SetValue changes both when `other` is this object.
  const BACnetTag tag = other.tag_;
  const bool valid = other.IsValid();
  if (!SetValue(other.value_)) {
    SetValid(false);
    return *this;
  }
  tag_ = tag;
  SetValid(valid);
  return *this;
}

bool BACnetPrimitiveENUM::SetValue(uint32_t value) {
  value_ = value;
  return MarkSet(CountSignificantOctets(value));
}

const EnumNameMap& BACnetPrimitiveENUM::GetNameMap() const {
  static constexpr EnumNameMap kNoNames;
  return kNoNames;
}

size_t BACnetPrimitiveENUM::Decode(Octets input, BACnetStackErrorContainer& error) {
  Reset();
  const auto element = ReadInteger(input, error, sizeof value_, "Can not extract Property length ");
  if (!element) return 0;
  const size_t length = Accept(*element);
  const uint32_t value = ReadBigEndian(element->GetContent());
  if (!SetValue(value)) {
    Reset();
    return Reject(error, RejectReason::undefinedEnumeration, "Enumerated value=[%u] is outside this type's domain",
                  value);
  }
  return length;
}

size_t BACnetPrimitiveENUM::Encode(MutableOctets output, BACnetStackErrorContainer& error) const {
  return WriteNumber(output, error, value_, "Invalid primitive enum object");
}

bool BACnetPrimitiveENUM::IsEqual(const BACnetObjectBase& other) const {
  const auto* that = dynamic_cast<const BACnetPrimitiveENUM*>(&other);
  return that && value_ == that->value_;
}

void BACnetPrimitiveENUM::Reset() {
  BACnetPrimitiveBase::Reset();
  value_ = 0;
}

std::string BACnetPrimitiveENUM::GetValueString() const {
  return RenderedText([&]() -> std::string { return GetEnumerationName(value_, GetNameMap()); });
}

bool BACnetPrimitiveENUM::GetAttributes(RenderAttributes& attributes) const {
  return RenderedAttributes(attributes, [&](RenderAttributes& added) -> bool {
    return GetAttributesWithValue(added, UInt32ToString(value_));
  });
}

std::string GetEnumerationName(uint32_t value, const EnumNameMap& names) {
  const std::string_view name = names.Find(value);
  return name.empty() ? "Unknown Enumeration Value (" + UInt32ToString(value) + ")" : std::string(name);
}

}  // namespace QVRBACnetStack
