/*
 * Splits one encoded element into its tag and its raw content octets, and joins them again on
 * encoding. The content and the tag are stored separately, and encoding needs both the object and
 * its tag to be valid and their lengths to agree. A value built by hand takes its content first
 * and its tag second, since setting the content resets the tag. An opening tag is rejected on
 * decoding, because what follows it is not a single primitive value.
 */
#include "stack/encoding/BACnetStackUnknownAPDU.h"

#include <algorithm>

#include "stack/encoding/Failure.h"
#include "stack/encoding/rendering/RenderedText.h"
#include "stack/encoding/text/HexText.h"
#include "stack/encoding/text/NumberText.h"

namespace QVRBACnetStack {

BACnetStackUnknownAPDU& BACnetStackUnknownAPDU::operator=(const BACnetStackUnknownAPDU& other) {
  if (this == &other) return *this;
  Reset();
  // The value was reset first, so a failed copy leaves it empty and invalid.
  if (!TryAllocate([&] { content_ = other.content_; })) {
    Log().Error("out of memory copying a %zu-octet value", other.content_.size());
    return *this;
  }
  tag_ = other.tag_;
  SetValid(other.IsValid());
  return *this;
}

bool BACnetStackUnknownAPDU::SetBuffer(Octets content) {
  if (content.size() > kMaxContentLength) {
    return Log().Error("value of %zu octets is longer than the %zu-octet cap", content.size(), kMaxContentLength);
  }
  // The copy is finished before Reset: the content may be a view of content_ itself, and when
  // memory runs out the former value survives.
  std::vector<uint8_t> copy;
  if (!TryAllocate([&] { copy.assign(content.begin(), content.end()); })) {
    return Log().Error("out of memory holding a %zu-octet value", content.size());
  }
  Reset();
  content_ = std::move(copy);
  SetValid(true);
  return true;
}

bool BACnetStackUnknownAPDU::SetTag(const BACnetTag& tag) {
  if (!tag_.Set(tag.GetTagNumber(), tag.IsContextSpecific(), tag.GetLengthValueType())) {
    return Log().Error("failed to set the tag");
  }
  // Set works out the extended flag from the number alone, so the original flag must be put back
  // after it. A context tag of length 6 in the extended form would otherwise turn into an opening
  // tag.
  tag_.SetExtendedLength(tag.IsExtendedLength());
  return true;
}

size_t BACnetStackUnknownAPDU::Decode(Octets input, BACnetStackErrorContainer& error) {
  if (input.empty()) return Reject(error, RejectReason::other, "BACnetStackUnknownAPDU::Decode - Invalid parameters");
  Reset();

  BACnetTag tag;
  const size_t headerLength = tag.Decode(input);
  if (headerLength == 0) return RejectUnlessSet(error, RejectReason::other, "Error decoding tag");
  if (tag.IsOpeningTag()) return Reject(error, RejectReason::other, "an opening tag has no primitive value to hold");
  // A closing tag is consumed without being stored: tag_ stays invalid, and Encode refuses the
  // value.
  if (tag.IsClosingTag()) {
    SetValid(true);
    return headerLength;
  }

  const size_t contentLength = tag.GetContentLength();
  // The header lies within the input, so the subtraction cannot wrap, whereas adding a large
  // 32-bit length to the header length could where size_t has 32 bits.
  if (input.size() - headerLength < contentLength) return Reject(error, RejectReason::other, "not enough bytes");
  if (!SetBuffer(input.subspan(headerLength, contentLength))) {
    return Reject(error, RejectReason::other, "failed to set the buffer");
  }
  // This must follow SetBuffer, which resets tag_.
  tag_ = tag;
  return headerLength + contentLength;
}

size_t BACnetStackUnknownAPDU::Encode(MutableOctets output, BACnetStackErrorContainer& error) const {
  if (!IsValid() || !tag_.IsValid()) {
    return Abort(error, AbortReason::other, "BACnetStackUnknownAPDU::Encode - no decoded tag to encode");
  }
  if (tag_.IsOpeningTag()) {
    return Abort(error, AbortReason::other,
                 "BACnetStackUnknownAPDU::Encode - decoded from an opening tag, no primitive value to encode");
  }
  // A tag announcing 4 octets over a content of 3 would make a reader misplace everything after
  // it. An application Boolean must have no content, as its value sits in the tag.
  if (tag_.IsClosingTag() || tag_.GetContentLength() != content_.size()) {
    return Abort(error, AbortReason::other,
                 "BACnetStackUnknownAPDU::Encode - tag length=[%u] does not match the %zu content octets",
                 tag_.GetLengthValueType(), content_.size());
  }
  const size_t length = tag_.GetEncodedLength() + content_.size();
  if (output.size() < length) {
    // This reason makes BACnetStackMemoryBuffer::Insert try again with more room. It is an
    // ordinary case, since GetMinimumMemoryCount leaves out the header: 100 content octets under a
    // 2-octet header fail in a room of 100 and fit in the next, of 214.
    return Abort(error, AbortReason::segmentationNotSupported,
                 "BACnetStackUnknownAPDU::Encode - %zu octets needed, %zu available", length, output.size());
  }
  const size_t headerLength = tag_.Encode(output);
  if (headerLength == 0) {
    return AbortUnlessSet(error, AbortReason::other, "BACnetStackUnknownAPDU::Encode - failed to encode the tag");
  }
  std::copy(content_.begin(), content_.end(), output.data() + headerLength);
  return length;
}

// The copy constructor does not report exhausted memory, so a clone can exist and still be empty
// and invalid.
std::unique_ptr<BACnetObjectBase> BACnetStackUnknownAPDU::Clone() const {
  return TryMake<BACnetStackUnknownAPDU>(*this);
}

Datatype BACnetStackUnknownAPDU::GetDatatype() const { return Datatype::unknownApdu; }

bool BACnetStackUnknownAPDU::IsEqual(const BACnetObjectBase& other) const {
  const auto* that = dynamic_cast<const BACnetStackUnknownAPDU*>(&other);
  // The extended-length flag takes no part in the comparison.
  return that && tag_.IsValid() == that->tag_.IsValid() && tag_.GetTagNumber() == that->tag_.GetTagNumber() &&
         tag_.IsContextSpecific() == that->tag_.IsContextSpecific() &&
         tag_.GetLengthValueType() == that->tag_.GetLengthValueType() && content_ == that->content_;
}

void BACnetStackUnknownAPDU::Reset() {
  BACnetObjectBase::Reset();
  content_.clear();
  tag_ = {};
}

std::string BACnetStackUnknownAPDU::GetValueString() const {
  return RenderedText([&]() -> std::string {
    if (tag_.IsValid()) return "[" + UInt8ToString(tag_.GetTagNumber()) + "] " + OctetsToHexString(content_);
    return content_.empty() ? std::string() : OctetsToHexString(content_);
  });
}

}  // namespace QVRBACnetStack
