#pragma once

#include <optional>

#include "stack/encoding/BACnetObjectBase.h"
#include "stack/encoding/BACnetTag.h"

namespace QVRBACnetStack {
inline namespace codec {

// Walks through the octets of a SEQUENCE. A read that fails answers false, stays where it was, and leaves the member's
// reason in the error record; the line that names the field is the caller's.
class FieldReader {
 public:
  FieldReader(Octets input, BACnetStackErrorContainer& error) : input_(input), error_(error) {}

  BACnetStackErrorContainer& GetError() const { return error_; }
  size_t GetUsed() const { return used_; }
  Octets GetRest() const { return input_.subspan(used_); }
  bool IsAtEnd() const { return used_ == input_.size(); }

  // The next header; nothing at the end or when it does not decode. Only PeekTag logs a malformed one.
  std::optional<BACnetTag> PeekTag() const;
  // A context-tagged primitive or an opening tag, numbered `tagNumber`.
  bool IsNextField(uint8_t tagNumber) const;
  bool IsNextOpening(uint8_t tagNumber) const { return IsNextTagOpeningTag(GetRest(), tagNumber); }
  bool IsNextClosing(uint8_t tagNumber) const { return IsNextTagClosingTag(GetRest(), tagNumber); }
  // The octets have ended, or a closing tag comes next.
  bool IsAtEndOfValue() const;
  // Goes by the class bit of the next octet alone.
  bool IsNextContextSpecific() const;

  // A value without a context tag.
  bool Read(BACnetObjectBase& value);
  // The field [tagNumber].
  bool Read(BACnetObjectBase& value, uint8_t tagNumber);
  // Also true when the field is absent; the value is then invalid.
  bool ReadOptional(BACnetObjectBase& value, uint8_t tagNumber);
  // These two record invalid-tag unless a reason is set.
  bool ReadOpening(uint8_t tagNumber);
  bool ReadClosing(uint8_t tagNumber);
  // Moves past what another decoder took from GetRest(); false for its answer 0.
  bool Advance(size_t count);

 private:
  std::optional<BACnetTag> Peek(bool logFaults) const;
  bool AdvancePastTag(size_t length);

  Octets input_;
  BACnetStackErrorContainer& error_;
  size_t used_ = 0;
};

}  // namespace codec
}  // namespace QVRBACnetStack
