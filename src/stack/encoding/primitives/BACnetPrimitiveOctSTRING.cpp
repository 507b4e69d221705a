/*
 * Keeps its own copy of a run of octets and codes it as a tag header followed by the octets
 * unchanged. SetValue and Decode both copy through Store, which is where memory can run out, and
 * each then turns a failure into its own kind of report. Encode writes the header first and copies
 * the octets behind it.
 */
#include "stack/encoding/primitives/BACnetPrimitiveOctSTRING.h"

#include <algorithm>
#include <cstring>

#include "stack/encoding/Failure.h"
#include "stack/encoding/rendering/RenderedText.h"
#include "stack/encoding/text/HexText.h"
#include "stack/encoding/text/NumberText.h"

namespace QVRBACnetStack {
namespace {

// Reserved by the first store and kept through Reset, so that the usual short strings allocate once.
constexpr size_t kReservedOctets = 256;

}  // namespace

BACnetPrimitiveOctSTRING::BACnetPrimitiveOctSTRING() : Cloneable(Datatype::octetString) {}

BACnetPrimitiveOctSTRING::BACnetPrimitiveOctSTRING(Octets value) : BACnetPrimitiveOctSTRING() { SetValue(value); }

bool BACnetPrimitiveOctSTRING::SetValue(Octets value) {
  // The length is tested before Store, so an oversized value never causes an allocation.
  if (value.size() > kMaxBufferLength) {
    Log().Error("Octet string of %zu octets is longer than a buffer can hold", value.size());
    return MarkRefused();
  }
  if (!Store(value)) {
    Log().Error("Out of memory");
    return MarkRefused();
  }
  return MarkSet(value_.size());
}

// `value` may be a part of the octets held now; it is then no longer than they are, and nothing is reallocated.
bool BACnetPrimitiveOctSTRING::Store(Octets value) {
  if (value.size() > value_.size()) {
    // Reserving is the step that may fail, and it leaves the held octets untouched when it does.
    // The resize after it stays within the capacity and cannot allocate. A first value of 10
    // octets reserves 256, one of 300 reserves 300.
    if (!TryAllocate([&] { value_.reserve(std::max(value.size(), kReservedOctets)); })) return false;
    value_.resize(value.size());
  }
  // The source may overlap the destination, hence memmove. An empty value is skipped because its
  // data pointer may be null.
  if (!value.empty()) std::memmove(value_.data(), value.data(), value.size());
  // Shrinking has to follow the move. With five octets held and the last three passed in, those
  // three go to the front before the tail is cut off; cutting first would lose part of the source.
  value_.resize(value.size());
  return true;
}

size_t BACnetPrimitiveOctSTRING::Decode(Octets input, BACnetStackErrorContainer& error) {
  Reset();
  if (input.empty()) return Reject(error, RejectReason::other);
  const auto element = ReadStringHeader(input, error, "Could not extract BACnet Tag");
  if (!element) return 0;
  // The header can announce more content than the input holds, so this must be known before the
  // content is copied.
  if (!element->IsComplete()) return Reject(error, RejectReason::invalidTag, "Not enough bytes to read");
  if (!Store(element->GetContent())) return AbortOutOfMemory(error);
  return Accept(*element);
}

size_t BACnetPrimitiveOctSTRING::Encode(MutableOctets output, BACnetStackErrorContainer& error) const {
  // For this class, lack of room is reported ahead of an invalid value.
  if (!output.empty() && output.size() < GetMinimumMemoryCount()) {
    return Abort(error, AbortReason::segmentationNotSupported, "Not enough space to encode this object");
  }
  const size_t headerLength = WriteHeader(output, error, "The octet string is not valid", "Failed to encode the tag");
  if (headerLength == 0) return 0;
  // Compares against the room left behind the header: an output of 10 octets with a 2-octet header
  // takes at most 8 octets of value.
  if (output.size() - headerLength < value_.size()) {
    return Abort(error, AbortReason::segmentationNotSupported,
                 "Error insufficient space. max_length=[%zu], message_offset=[%zu], value.size=[%zu]", output.size(),
                 headerLength, value_.size());
  }
  std::copy(value_.begin(), value_.end(), output.data() + headerLength);
  return headerLength + value_.size();
}

bool BACnetPrimitiveOctSTRING::IsEqual(const BACnetObjectBase& other) const {
  const auto* that = dynamic_cast<const BACnetPrimitiveOctSTRING*>(&other);
  return that && value_ == that->value_;
}

void BACnetPrimitiveOctSTRING::Reset() {
  BACnetPrimitiveBase::Reset();
  value_.clear();
}

std::string BACnetPrimitiveOctSTRING::GetValueString() const {
  return RenderedText([&]() -> std::string { return value_.empty() ? std::string() : OctetsToHexString(value_); });
}

bool BACnetPrimitiveOctSTRING::GetAttributes(RenderAttributes& attributes) const {
  return RenderedAttributes(attributes, [&](RenderAttributes& added) -> bool {
    added["length"] = UInt64ToString(value_.size());
    return BACnetPrimitiveBase::GetAttributes(added);
  });
}

}  // namespace QVRBACnetStack
