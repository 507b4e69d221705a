#pragma once

#include "stack/encoding/BACnetObjectBase.h"
#include "stack/encoding/BACnetTag.h"

namespace QVRBACnetStack {
inline namespace codec {

// Fills the octets of a SEQUENCE. A write that fails answers false and leaves an abort in the error record,
// segmentation-not-supported when the room ran out; the line that names the field is the caller's.
class FieldWriter {
 public:
  FieldWriter(MutableOctets output, BACnetStackErrorContainer& error) : output_(output), error_(error) {}

  BACnetStackErrorContainer& GetError() const { return error_; }
  size_t GetUsed() const { return used_; }
  MutableOctets GetRest() const { return output_.subspan(used_); }
  bool IsOutOfRoom() const { return error_.IsAbort(AbortReason::segmentationNotSupported); }

  // A value without a context tag.
  bool Write(const BACnetObjectBase& value);
  // The field [tagNumber]. A primitive need not carry the tag.
  bool Write(const BACnetObjectBase& value, uint8_t tagNumber);
  // Writes nothing for an invalid value.
  bool WriteOptional(const BACnetObjectBase& value, uint8_t tagNumber);
  bool WriteOpening(uint8_t tagNumber) { return WriteTag(BACnetTag::Opening(tagNumber)); }
  bool WriteClosing(uint8_t tagNumber) { return WriteTag(BACnetTag::Closing(tagNumber)); }
  // Moves past what another encoder put into GetRest(); false for its answer 0.
  bool Advance(size_t count);

 private:
  bool WriteTag(const BACnetTag& tag);

  MutableOctets output_;
  BACnetStackErrorContainer& error_;
  size_t used_ = 0;
};

}  // namespace codec
}  // namespace QVRBACnetStack
