#include "stack/encoding/codec/FieldReader.h"

namespace QVRBACnetStack {
inline namespace codec {

std::optional<BACnetTag> FieldReader::PeekTag() const { return Peek(true); }

bool FieldReader::IsNextField(uint8_t tagNumber) const {
  const std::optional<BACnetTag> tag = Peek(false);
  return tag && tag->IsContextTagWithNumber(tagNumber) && !tag->IsClosingTag();
}

bool FieldReader::IsAtEndOfValue() const {
  const std::optional<BACnetTag> tag = Peek(false);
  return IsAtEnd() || (tag && tag->IsClosingTag());
}

bool FieldReader::IsNextContextSpecific() const {
  constexpr unsigned kClassBit = 3;
  return !IsAtEnd() && TestBit(input_[used_], kClassBit);
}

bool FieldReader::Read(BACnetObjectBase& value) {
  // An empty list takes no octets, and is told from a failure by being valid.
  return Advance(value.Decode(GetRest(), error_)) || (value.IsValid() && !error_.IsSet());
}

bool FieldReader::Read(BACnetObjectBase& value, uint8_t tagNumber) {
  return Advance(value.DecodeWithContext(GetRest(), error_, tagNumber));
}

bool FieldReader::ReadOptional(BACnetObjectBase& value, uint8_t tagNumber) {
  return Advance(value.DecodeWithContext(GetRest(), error_, tagNumber, Presence::optional)) || !error_.IsSet();
}

bool FieldReader::ReadOpening(uint8_t tagNumber) {
  return AdvancePastTag(BACnetTag().DecodeAndCheckOpeningTag(GetRest(), tagNumber));
}

bool FieldReader::ReadClosing(uint8_t tagNumber) {
  return AdvancePastTag(BACnetTag().DecodeAndCheckClosingTag(GetRest(), tagNumber));
}

bool FieldReader::Advance(size_t count) {
  if (count > input_.size() - used_) return false;
  used_ += count;
  return count != 0;
}

std::optional<BACnetTag> FieldReader::Peek(bool logFaults) const {
  BACnetTag tag;
  if (tag.Decode(GetRest(), logFaults) == 0) return std::nullopt;
  return tag;
}

bool FieldReader::AdvancePastTag(size_t length) {
  if (Advance(length)) return true;
  if (!error_.IsSet()) error_.SetReject(RejectReason::invalidTag);
  return false;
}

}  // namespace codec
}  // namespace QVRBACnetStack
