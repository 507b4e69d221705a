/*
 * Holds one boolean and converts it between memory and its two wire forms. The tag's
 * length/value/type field is the value itself under an application tag but the content length 1
 * under a context tag, so SetValue and SetContextTagNumber both recompute it. Decode resets the
 * object, checks the header and ends in the base's Accept, while Encode writes the tag and adds a
 * content octet only in the context form.
 */
#include "stack/encoding/primitives/BACnetPrimitiveBOOL.h"

#include "stack/encoding/Failure.h"
#include "stack/encoding/rendering/RenderedText.h"

namespace QVRBACnetStack {

BACnetPrimitiveBOOL::BACnetPrimitiveBOOL() : Cloneable(Datatype::boolean) {}

BACnetPrimitiveBOOL::BACnetPrimitiveBOOL(bool value) : BACnetPrimitiveBOOL() { SetValue(value); }

bool BACnetPrimitiveBOOL::SetValue(bool value) {
  value_ = value;
  // The condition groups as (context || value) ? 1 : 0. False gives 0 under an application tag but
  // 1 under a context tag, where the field counts the content octet.
  tag_.SetLengthValueType(tag_.IsContextSpecific() || value ? 1 : 0);
  SetValid(true);
  return true;
}

void BACnetPrimitiveBOOL::SetContextTagNumber(uint16_t tagNumber) {
  BACnetPrimitiveBase::SetContextTagNumber(tagNumber);
  // The base may just have switched the kind of tag: a false value that had 0 here needs 1 once it
  // is context-tagged, and 0 again when it goes back.
  tag_.SetLengthValueType(tag_.IsContextSpecific() || value_ ? 1 : 0);
}

size_t BACnetPrimitiveBOOL::Decode(Octets input, BACnetStackErrorContainer& error) {
  Reset();
  const auto element = ReadHeader(input, error, "Can not extract Property length ");
  if (!element) return 0;
  const BACnetTag& tag = element->tag;
  const uint32_t lengthOrValue = tag.GetLengthValueType();

  if (tag.IsContextSpecific()) {
    if (lengthOrValue != 1)
      return Reject(error, RejectReason::invalidTag, "Context boolean LVT must be 1, got=[%u]", lengthOrValue);
    // Has to precede GetContent, which takes one octet from what follows the header and must not
    // run past its end.
    if (!element->IsComplete())
      return Reject(error, RejectReason::invalidTag, "Context boolean truncated - missing content octet");
    const uint8_t content = element->GetContent()[0];
    if (content > 1) return Reject(error, RejectReason::invalidDataEncoding, "Invalid value for context boolean");
    value_ = content == 1;
    return Accept(*element);
  }

  if (tag.GetTagNumber() != static_cast<uint8_t>(Datatype::boolean))
    return Reject(error, RejectReason::invalidTag, "Invalid tag number fo application boolean");
  if (tag.IsExtendedLength())
    return Reject(error, RejectReason::invalidTag, "Application boolean in extended-length form");
  if (lengthOrValue > 1) return Reject(error, RejectReason::invalidTag, "Invalid value for application boolean");
  value_ = lengthOrValue == 1;
  return Accept(*element);
}

size_t BACnetPrimitiveBOOL::Encode(MutableOctets output, BACnetStackErrorContainer& error) const {
  if (output.empty()) return AbortOutOfSpace(error);
  if (!IsValid()) return Abort(error, AbortReason::other, "Invalid primitive boolean object");
  const size_t headerLength = tag_.Encode(output);
  if (headerLength == 0) return Abort(error, ExplainTagFailure(output), "Could not encode BACnet Tag");
  if (!tag_.IsContextSpecific()) return headerLength;

  // The tag may have filled the buffer exactly, and the write below needs one octet more.
  if (output.size() == headerLength) {
    return Abort(error, AbortReason::segmentationNotSupported,
                 "Out of buffer space encoding context boolean content octet");
  }
  output[headerLength] = value_ ? 1 : 0;
  return headerLength + 1;
}

size_t BACnetPrimitiveBOOL::GetMinimumMemoryCount() const { return tag_.IsContextSpecific() ? 2 : 1; }

bool BACnetPrimitiveBOOL::IsEqual(const BACnetObjectBase& other) const {
  const auto* that = dynamic_cast<const BACnetPrimitiveBOOL*>(&other);
  // Only the values are compared, so a context-tagged true equals an application-tagged true.
  return that && value_ == that->value_;
}

void BACnetPrimitiveBOOL::Reset() {
  BACnetPrimitiveBase::Reset();
  value_ = false;
}

std::string BACnetPrimitiveBOOL::GetValueString() const {
  return RenderedText([&]() -> std::string { return value_ ? "true" : "false"; });
}

bool BACnetPrimitiveBOOL::GetAttributes(RenderAttributes& attributes) const {
  return RenderedAttributes(
      attributes, [&](RenderAttributes& added) -> bool { return GetAttributesWithValue(added, GetValueString()); });
}

}  // namespace QVRBACnetStack
