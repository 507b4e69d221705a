#pragma once

#include <cstddef>
#include <cstdint>

#include "stack/encoding/Octets.h"

namespace QVRBACnetStack {

// The header of every encoded element (clause 20.2.1), 1 to 7 octets:
//
//   | tag number (4 bits) | class (1) | length/value/type (3) |
//   [tag number, 15 to 254]                                  when the first field is 15
//   [length below 254 | 254, 16-bit length | 255, 32-bit]    when the last field is 5
//
// Coding answers the header's length, 0 for failure. The caller decides which reject or abort a failure means.
class BACnetTag {
 public:
  static constexpr uint8_t kReservedTagNumber = 255;
  static constexpr uint32_t kOpeningTag = 6;
  static constexpr uint32_t kClosingTag = 7;

  BACnetTag() = default;
  BACnetTag(uint8_t tagNumber, bool contextSpecific, uint32_t lengthValueType);
  static BACnetTag Opening(uint8_t tagNumber) { return {tagNumber, true, kOpeningTag}; }
  static BACnetTag Closing(uint8_t tagNumber) { return {tagNumber, true, kClosingTag}; }

  bool Set(uint8_t tagNumber, bool contextSpecific, uint32_t lengthValueType);
  bool SetTagNumber(uint8_t tagNumber);
  // On a context tag, 6 and 7 make an opening and a closing tag.
  bool SetLengthValueType(uint32_t lengthValueType);
  // Always a length: 6 and 7 take the extended form.
  void SetContentLength(size_t length);
  void SetContextSpecific(bool contextSpecific) { contextSpecific_ = contextSpecific; }
  void SetExtendedLength(bool extendedLength) { extendedLength_ = extendedLength; }
  void SetValid(bool valid) { valid_ = valid; }

  uint8_t GetTagNumber() const { return tagNumber_; }
  uint32_t GetLengthValueType() const { return lengthValueType_; }
  bool IsValid() const { return valid_; }
  bool IsContextSpecific() const { return contextSpecific_; }
  bool IsExtendedLength() const { return extendedLength_; }
  bool IsOpeningTag() const { return contextSpecific_ && !extendedLength_ && lengthValueType_ == kOpeningTag; }
  bool IsClosingTag() const { return contextSpecific_ && !extendedLength_ && lengthValueType_ == kClosingTag; }
  bool IsOpeningOrClosingTag() const { return IsOpeningTag() || IsClosingTag(); }
  bool IsOpeningTagWithNumber(uint8_t number) const { return IsOpeningTag() && tagNumber_ == number; }
  bool IsClosingTagWithNumber(uint8_t number) const { return IsClosingTag() && tagNumber_ == number; }
  // Also true of an opening or closing tag.
  bool IsContextTagWithNumber(uint8_t number) const { return contextSpecific_ && tagNumber_ == number; }

  // The octets that follow the header: none for an opening or closing tag or an application Boolean.
  uint32_t GetContentLength() const;
  // The octets that Encode writes.
  size_t GetEncodedLength() const;

  // A malformed header is logged unless `logFaults` is false; a truncated one never is.
  size_t Decode(Octets input, bool logFaults = true);
  size_t Encode(MutableOctets output) const;
  // A caller that probes for an optional field passes `logMismatch` false.
  size_t DecodeAndCheckOpeningTag(Octets input, uint8_t tagNumber, bool logMismatch = true);
  size_t DecodeAndCheckClosingTag(Octets input, uint8_t tagNumber, bool logMismatch = true);

 private:
  uint32_t lengthValueType_ = 0;
  uint8_t tagNumber_ = 0;
  bool valid_ = false;
  bool contextSpecific_ = false;
  bool extendedLength_ = false;
};

// Looks ahead without logging; false when there is no readable header.
bool IsNextTagOpeningTag(Octets input, uint8_t tagNumber);
bool IsNextTagClosingTag(Octets input, uint8_t tagNumber);

}  // namespace QVRBACnetStack
