/*
 * Holds one object type and instance as a single 32-bit number and moves it to and from four
 * content octets. The setters end in the overload that takes a whole identifier, which stores the
 * value and marks it set. Decode and Encode leave the tag and the error reports to the base class
 * and deal only with the raw number. The text form names the type, while the attributes keep it
 * numeric.
 */
#include "stack/encoding/primitives/BACnetPrimitiveObjectIdentifier.h"

#include "stack/encoding/primitives/BACnetPrimitiveENUM.h"
#include "stack/encoding/rendering/RenderedText.h"
#include "stack/encoding/text/NumberText.h"

namespace QVRBACnetStack {
namespace {

constexpr size_t kContentLength = 4;

}  // namespace

BACnetPrimitiveObjectIdentifier::BACnetPrimitiveObjectIdentifier() : Cloneable(Datatype::objectIdentifier) {}

BACnetPrimitiveObjectIdentifier::BACnetPrimitiveObjectIdentifier(ObjectType type, uint32_t instance)
    : BACnetPrimitiveObjectIdentifier() {
  // The result is dropped here, so a pair that does not fit shows only in the object being left
  // reset.
  SetValue(type, instance);
}

BACnetPrimitiveObjectIdentifier::BACnetPrimitiveObjectIdentifier(BACnetObjectIdentifier identifier)
    : BACnetPrimitiveObjectIdentifier() {
  SetValue(identifier);
}

bool BACnetPrimitiveObjectIdentifier::SetValue(ObjectType type, uint32_t instance) {
  if (!BACnetObjectIdentifier::Fits(type, instance)) {
    // A refused pair also discards the identifier held before; the old value does not survive a
    // failed call.
    Reset();
    return false;
  }
  return SetValue(BACnetObjectIdentifier(type, instance));
}

bool BACnetPrimitiveObjectIdentifier::SetValue(BACnetObjectIdentifier identifier) {
  value_ = identifier;
  return MarkSet(kContentLength);
}

size_t BACnetPrimitiveObjectIdentifier::Decode(Octets input, BACnetStackErrorContainer& error) {
  // Resetting first means that a failed read leaves no identifier from an earlier decode.
  Reset();
  const auto element = ReadFixedLength(input, error, kContentLength, "Can not extract Property length ");
  if (!element) return 0;
  // The standard puts the type in the upper 10 bits and the instance in the lower 22: type 8 with
  // instance 1 is the raw number 0x02000001, read from the octets 02 00 00 01.
  value_.SetRaw(ReadBigEndian(element->GetContent()));
  return Accept(*element);
}

size_t BACnetPrimitiveObjectIdentifier::Encode(MutableOctets output, BACnetStackErrorContainer& error) const {
  return WriteNumber(output, error, value_.GetRaw(), "Invalid primitive object identifier object");
}

size_t BACnetPrimitiveObjectIdentifier::GetMinimumMemoryCount() const { return MeasureElement(kContentLength); }

bool BACnetPrimitiveObjectIdentifier::IsEqual(const BACnetObjectBase& other) const {
  const auto* that = dynamic_cast<const BACnetPrimitiveObjectIdentifier*>(&other);
  return that && value_ == that->value_;
}

void BACnetPrimitiveObjectIdentifier::Reset() {
  BACnetPrimitiveBase::Reset();
  value_.Clear();
}

std::string BACnetPrimitiveObjectIdentifier::GetValueString() const {
  return RenderedText([&]() -> std::string {
    const ObjectType type = GetObjectType();
    return GetEnumerationName(static_cast<uint32_t>(type), NameMapOf(type)) + ", " + UInt32ToString(GetInstance());
  });
}

// The value text is built from numbers, not from the type name that GetValueString uses: type 8
// with instance 1 gives "8,1".
bool BACnetPrimitiveObjectIdentifier::GetAttributes(RenderAttributes& attributes) const {
  return RenderedAttributes(attributes, [&](RenderAttributes& added) -> bool {
    const std::string type = UInt16ToString(static_cast<uint16_t>(GetObjectType()));
    const std::string instance = UInt32ToString(GetInstance());
    added["objectType"] = type;
    added["objectInstance"] = instance;
    return GetAttributesWithValue(added, type + "," + instance);
  });
}

}  // namespace QVRBACnetStack
