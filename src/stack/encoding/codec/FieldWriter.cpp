#include "stack/encoding/codec/FieldWriter.h"

#include "stack/encoding/Failure.h"

namespace QVRBACnetStack {
inline namespace codec {

bool FieldWriter::Write(const BACnetObjectBase& value) {
  const size_t count = value.Encode(GetRest(), error_);
  // An empty list takes no octets, and is told from a failure by recording nothing.
  return (count == 0 && value.IsValid() && !error_.IsSet()) || Advance(count);
}

// A context-tagged primitive is written only under the tag that it carries: its setter or its decoder gave it.
bool FieldWriter::Write(const BACnetObjectBase& value, uint8_t tagNumber) {
  return Advance(value.EncodeWithContext(GetRest(), error_, tagNumber));
}

bool FieldWriter::WriteOptional(const BACnetObjectBase& value, uint8_t tagNumber) {
  return !value.IsValid() || Write(value, tagNumber);
}

bool FieldWriter::Advance(size_t count) {
  if (count != 0 && count <= output_.size() - used_) {
    used_ += count;
    return true;
  }
  if (!error_.IsSet() || error_.GetKind() != OutcomeKind::abort) error_.SetAbort(AbortReason::other);
  return false;
}

bool FieldWriter::WriteTag(const BACnetTag& tag) {
  if (GetRest().size() < tag.GetEncodedLength()) return Abort(error_, AbortReason::segmentationNotSupported);
  return Advance(tag.Encode(GetRest()));
}

}  // namespace codec
}  // namespace QVRBACnetStack
