/*
 * Reads and writes the header in front of each encoded element: a tag number, a class bit and a
 * length/value/type field, the first and last of which can spill into further octets. The
 * extended-length flag separates a real length of 6 or 7 from an opening or closing tag, so the
 * setters and Decode must keep it in step with the class and the length. Encode picks the form
 * from the stored values, and GetEncodedLength decides the size for it. Decode clears the tag
 * first and marks it valid last, so a failed one leaves it invalid.
 */
#include "stack/encoding/BACnetTag.h"

#include "stack/encoding/Datatype.h"
#include "stack/log/BACnetStackLog.h"

namespace QVRBACnetStack {
namespace {

// The number takes the top four bits, the class bit 3 and the last field the low three. Octet 0x2E
// is number 2, context class, field 6: an opening tag.
constexpr unsigned kTagNumberShift = 4;
constexpr uint8_t kClassMask = 0x08;
constexpr uint8_t kLengthValueTypeMask = 0x07;

// Values of a field that say "see the octets that follow".
constexpr uint8_t kExtendedTagNumber = 15;
constexpr uint8_t kExtendedLength = 5;
constexpr uint8_t kTwoOctetLength = 254;
constexpr uint8_t kFourOctetLength = 255;

// The octets that an extended length takes, its first octet included.
size_t CountLengthOctets(uint32_t length) {
  // A length of 253 takes 1 octet, 254 and 65535 take 3, and 65536 takes 5, because 254 and 255
  // are markers in the first octet.
  if (length < kTwoOctetLength) return 1;
  return length <= UINT16_MAX ? 3 : 5;
}

// Answers the octets read, 0 when the input ends too early. Longer forms than necessary are accepted.
size_t ReadExtendedLength(Octets input, uint32_t& length) {
  if (input.empty()) return 0;
  if (input[0] < kTwoOctetLength) {
    length = input[0];
    return 1;
  }
  const size_t width = input[0] == kTwoOctetLength ? 2 : 4;
  // The marker octet and the width must both fit, so a size equal to the width is one octet short.
  if (input.size() <= width) return 0;
  length = ReadBigEndian(input.subspan(1, width));
  return 1 + width;
}

// Fills `output`, which has CountLengthOctets(length) octets.
void WriteExtendedLength(MutableOctets output, uint32_t length) {
  // The number is written over the whole span and the marker then replaces its leading zero octet:
  // 300 in 3 octets becomes 00 01 2C, then FE 01 2C.
  WriteBigEndian(output, length);
  if (output.size() > 1) output[0] = length <= UINT16_MAX ? kTwoOctetLength : kFourOctetLength;
}

size_t DecodeExpectedTag(BACnetTag& tag, Octets input, const LogSite& site = {}) {
  if (input.empty()) {
    // Decode is not reached on this path, so the tag is invalidated here; its other fields keep
    // their former values.
    tag.SetValid(false);
    return site.Error("Invalid parameters ");
  }
  const size_t length = tag.Decode(input);
  if (length == 0) return site.Error("Error Decoding tag ");
  return length;
}

}  // namespace

BACnetTag::BACnetTag(uint8_t tagNumber, bool contextSpecific, uint32_t lengthValueType) {
  // The result is dropped: with the reserved number the tag stays invalid, which is how a caller
  // can tell.
  Set(tagNumber, contextSpecific, lengthValueType);
}

bool BACnetTag::Set(uint8_t tagNumber, bool contextSpecific, uint32_t lengthValueType) {
  if (!SetTagNumber(tagNumber)) return false;
  // The class must be stored before the length/value/type, whose extended flag depends on it.
  contextSpecific_ = contextSpecific;
  valid_ = true;
  return SetLengthValueType(lengthValueType);
}

bool BACnetTag::SetTagNumber(uint8_t tagNumber) {
  if (tagNumber == kReservedTagNumber) {
    return Log().Error("tagNumber 255 is reserved by ASHRAE (cl. 20.2.1.2) and cannot be set");
  }
  tagNumber_ = tagNumber;
  return true;
}

bool BACnetTag::SetLengthValueType(uint32_t lengthValueType) {
  lengthValueType_ = lengthValueType;
  // On a context tag 6 and 7 stay unextended, to mean opening and closing. A context length of 5
  // also leaves the flag false, yet GetEncodedLength still gives it a length octet. Changing the
  // class later does not update the flag.
  extendedLength_ = contextSpecific_ ? lengthValueType > kClosingTag : lengthValueType >= kExtendedLength;
  return true;
}

void BACnetTag::SetContentLength(size_t length) {
  lengthValueType_ = static_cast<uint32_t>(length);
  // A context tag with length 6 gets the flag here and so is not taken for an opening tag.
  extendedLength_ = length >= kExtendedLength;
}

uint32_t BACnetTag::GetContentLength() const {
  // An application Boolean carries its value in the length/value/type field, so a 1 there is no
  // count of octets.
  const bool isBoolean = !contextSpecific_ && tagNumber_ == static_cast<uint8_t>(Datatype::boolean);
  return isBoolean || IsOpeningOrClosingTag() ? 0 : lengthValueType_;
}

// Counts the shortest form, even if the tag was decoded from a longer one. Number 20 with length
// 300 takes 2 + 3 = 5 octets.
size_t BACnetTag::GetEncodedLength() const {
  const size_t numberOctets = tagNumber_ < kExtendedTagNumber ? 1 : 2;
  if (lengthValueType_ < kExtendedLength || IsOpeningOrClosingTag()) return numberOctets;
  return numberOctets + CountLengthOctets(lengthValueType_);
}

size_t BACnetTag::Decode(Octets input, bool logFaults) {
  *this = {};
  if (input.empty()) return 0;

  tagNumber_ = input[0] >> kTagNumberShift;
  contextSpecific_ = AnyBitSet(input[0], kClassMask);
  lengthValueType_ = input[0] & kLengthValueTypeMask;
  if (!contextSpecific_ && lengthValueType_ >= kOpeningTag) {
    if (!logFaults) return 0;
    return Log().Error(
        "Application tag with length/value/type B'110' or B'111' is not a defined encoding (cl. 20.2.1.3)");
  }

  size_t length = 1;
  if (tagNumber_ == kExtendedTagNumber) {
    if (input.size() == length) return 0;
    const uint8_t number = input[length++];
    if (number == kReservedTagNumber) {
      if (!logFaults) return 0;
      return Log().Error("tagNumber octet is 255, which is reserved by ASHRAE (cl. 20.2.1.2)");
    }
    // Numbers below 15 belong in the first octet, so each number has a single accepted form.
    if (number < kExtendedTagNumber) {
      if (!logFaults) return 0;
      return Log().Error("tagNumber [%u] is in the extended form, which cl. 20.2.1.2 allows only for 15-254", number);
    }
    tagNumber_ = number;
  }

  if (lengthValueType_ == kExtendedLength) {
    // The flag keeps lengths 6 and 7 from reading as opening or closing tags: octets 1D 06 are
    // context tag 1 with 6 content octets.
    extendedLength_ = true;
    const size_t lengthOctets = ReadExtendedLength(input.subspan(length), lengthValueType_);
    if (lengthOctets == 0) return 0;
    length += lengthOctets;
  }
  valid_ = true;
  return length;
}

size_t BACnetTag::Encode(MutableOctets output) const {
  if (output.empty() || !valid_) return 0;
  const size_t length = GetEncodedLength();
  // The room is checked before the first write, so a failed call leaves the output untouched.
  if (output.size() < length) {
    return Log().Error("Insufficient buffer capacity to encode the tag: required=[%zu] available=[%zu]", length,
                       output.size());
  }
  if (tagNumber_ == kReservedTagNumber) {
    return Log().Error("tagNumber 255 is reserved by ASHRAE (cl. 20.2.1.2) and cannot be encoded");
  }

  const bool hasNumberOctet = tagNumber_ >= kExtendedTagNumber;
  const size_t numberOctets = hasNumberOctet ? 2 : 1;
  // Octets beyond the number's own can only hold the length. Context tag 3 with length 100 encodes
  // as 3D 64.
  const bool hasLengthOctets = length > numberOctets;
  output[0] = static_cast<uint8_t>((hasNumberOctet ? kExtendedTagNumber : tagNumber_) << kTagNumberShift |
                                   (contextSpecific_ ? kClassMask : 0) |
                                   (hasLengthOctets ? kExtendedLength : lengthValueType_));
  if (hasNumberOctet) output[1] = tagNumber_;
  // The span must be cut to the exact size, since WriteExtendedLength right-aligns the number in
  // it.
  if (hasLengthOctets) WriteExtendedLength(output.first(length).subspan(numberOctets), lengthValueType_);
  return length;
}

// Answers 0 for an unreadable header and for a different tag alike. After a mismatch the tag is
// invalid but still holds the number and class that were read. Turning off logMismatch silences
// only the mismatch, not a malformed header.
size_t BACnetTag::DecodeAndCheckOpeningTag(Octets input, uint8_t tagNumber, bool logMismatch) {
  const size_t length = DecodeExpectedTag(*this, input);
  if (length == 0 || IsOpeningTagWithNumber(tagNumber)) return length;
  if (logMismatch) Log().Error("Not an opening tag with the correct tag number=[%u]", tagNumber);
  valid_ = false;
  return 0;
}

size_t BACnetTag::DecodeAndCheckClosingTag(Octets input, uint8_t tagNumber, bool logMismatch) {
  const size_t length = DecodeExpectedTag(*this, input);
  if (length == 0 || IsClosingTagWithNumber(tagNumber)) return length;
  if (logMismatch) Log().Error("Not a closing tag with the correct tag number=[%u]", tagNumber);
  valid_ = false;
  return 0;
}

// Decodes into a local tag, so the caller's position and tags do not change.
bool IsNextTagOpeningTag(Octets input, uint8_t tagNumber) {
  BACnetTag tag;
  return tag.Decode(input, /*logFaults=*/false) != 0 && tag.IsOpeningTagWithNumber(tagNumber);
}

bool IsNextTagClosingTag(Octets input, uint8_t tagNumber) {
  BACnetTag tag;
  return tag.Decode(input, /*logFaults=*/false) != 0 && tag.IsClosingTagWithNumber(tagNumber);
}

}  // namespace QVRBACnetStack
