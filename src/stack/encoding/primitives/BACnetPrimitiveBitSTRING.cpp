/*
 * Keeps a string of bits, one vector element per bit, and packs it into octets or unpacks it. The
 * setters and Decode all fill the vector through Store, which checks the size, allocates and sets
 * the tag's content length. That length includes the leading octet that counts unused bits, so
 * even an empty string has one content octet. Decode validates the padding before it stores
 * anything, and Encode recreates the padding as zeros.
 */
#include "stack/encoding/primitives/BACnetPrimitiveBitSTRING.h"

#include <algorithm>

#include "stack/encoding/Failure.h"
#include "stack/encoding/rendering/RenderedText.h"
#include "stack/encoding/text/NumberText.h"

namespace QVRBACnetStack {
namespace {

// Reserved by the first store and kept through Reset, so that the usual short strings allocate once.
constexpr size_t kReservedBits = 256;
// Eight unused bits would leave a final octet without any bit of the string.
constexpr uint8_t kMaxUnusedBits = 7;

// The data octets, and the one before them that counts the unused bits.
size_t CountContentOctets(size_t bitCount) { return (bitCount + 7) / 8 + 1; }

// Where a bit of the string lies in its data octet.
uint8_t GetMask(size_t index) { return static_cast<uint8_t>(0x80 >> index % 8); }

}  // namespace

BACnetPrimitiveBitSTRING::BACnetPrimitiveBitSTRING() : Cloneable(Datatype::bitString) {
  tag_.SetContentLength(CountContentOctets(0));
}

BACnetPrimitiveBitSTRING::BACnetPrimitiveBitSTRING(const std::vector<bool>& bits) : BACnetPrimitiveBitSTRING() {
  SetValue(bits);
}

BACnetPrimitiveBitSTRING::BACnetPrimitiveBitSTRING(Octets octetPerBit) : BACnetPrimitiveBitSTRING() {
  SetValue(octetPerBit);
}

template <class BitAt>
bool BACnetPrimitiveBitSTRING::Store(size_t count, BitAt bitAt, const LogSite& site) {
  if (count > kMaxBitCount) {
    site.Error("Bit string of [%zu] bits is longer than the octet count can describe", count);
    return MarkRefused();
  }
  // The reservation is the step that may allocate, so it runs inside TryAllocate and before the
  // old bits change. The resize below then fits the reserved capacity.
  if (!TryAllocate([&] { bits_.reserve(std::max(count, kReservedBits)); })) {
    site.Error("Out of memory");
    return MarkRefused();
  }
  bits_.resize(count);
  for (size_t index = 0; index < count; ++index) bits_[index] = bitAt(index);
  // For 10 bits the content is (10 + 7) / 8 + 1 = 3 octets: the count of unused bits and two data
  // octets.
  return MarkSet(CountContentOctets(count));
}

bool BACnetPrimitiveBitSTRING::SetValue(const std::vector<bool>& bits) {
  return Store(bits.size(), [&](size_t index) { return bits[index]; });
}

bool BACnetPrimitiveBitSTRING::SetValue(std::initializer_list<bool> bits) {
  return Store(bits.size(), [&](size_t index) { return bits.begin()[index]; });
}

bool BACnetPrimitiveBitSTRING::SetValue(Octets octetPerBit) {
  // Any nonzero octet counts as a set bit, not just 1.
  return Store(octetPerBit.size(), [&](size_t index) { return octetPerBit[index] != 0; });
}

bool BACnetPrimitiveBitSTRING::SetBitString(const BACnetPrimitiveBitSTRING& other) {
  if (this == &other) return true;
  if (!Store(other.bits_.size(), [&](size_t index) { return other.bits_[index]; })) return false;
  // Runs after Store because it replaces the tag and validity that Store has just set, so copying
  // from an invalid string leaves this one invalid too. It copies the base part only; the bits
  // have already been copied under Store's allocation check.
  BACnetPrimitiveBase::operator=(other);
  return true;
}

bool BACnetPrimitiveBitSTRING::TryGetBit(size_t index, bool& bit) const {
  if (index >= bits_.size()) return false;
  bit = bits_[index];
  return true;
}

bool BACnetPrimitiveBitSTRING::GetBits(MutableOctets octetPerBit) const {
  if (octetPerBit.size() < bits_.size()) return false;
  std::copy(bits_.begin(), bits_.end(), octetPerBit.begin());
  return true;
}

// The outer modulo handles full octets: 10 bits give 8 - 2 = 6, while 16 bits give 8 - 0 = 8,
// which becomes 0.
uint8_t BACnetPrimitiveBitSTRING::CountUnusedBits() const { return static_cast<uint8_t>((8 - bits_.size() % 8) % 8); }

size_t BACnetPrimitiveBitSTRING::Decode(Octets input, BACnetStackErrorContainer& error) {
  Reset();
  const auto element = ReadStringHeader(input, error, "Can not extract Property length ");
  if (!element) return 0;
  if (element->GetContentLength() == 0 || element->afterHeader.empty()) {
    return Reject(error, RejectReason::invalidTag, "BitString truncated - missing unused-bits octet");
  }

  const uint8_t unusedBits = element->afterHeader[0];
  if (unusedBits > kMaxUnusedBits) {
    return Reject(error, RejectReason::invalidDataEncoding,
                  "Invalid BitString: unusedBits=[%u] exceeds the 0-7 range of 135-2024 cl. 20.2.10", unusedBits);
  }
  // Besides being malformed, such input would make the bit count at the end of this method, 0 * 8
  // - unusedBits, wrap around.
  if (element->GetContentLength() == 1 && unusedBits != 0) {
    return Reject(error, RejectReason::invalidDataEncoding,
                  "Invalid BitString: unusedBits=[%u] must be 0 for an empty bit string (135-2024 cl. 20.2.10)",
                  unusedBits);
  }
  // GetContent takes the full announced length, so it may be called only after this check.
  if (!element->IsComplete()) return Reject(error, RejectReason::other, "Not enough bytes to read");

  const Octets data = element->GetContent().subspan(1);
  // The mask covers the low-order unused bits: 3 of them give (1 << 3) - 1 = 7, the lowest three
  // bits of the last octet.
  if (!data.empty() && AnyBitSet(data.back(), static_cast<uint8_t>((1 << unusedBits) - 1))) {
    return Reject(error, RejectReason::invalidDataEncoding,
                  "Invalid BitString: unused bits in the final octet must be zero (135-2024 cl. 20.2.10)");
  }
  // Bit 10 is found in data octet 10 / 8 = 1 under the mask 0x80 >> 2 = 0x20.
  const auto bitAt = [&](size_t index) { return AnyBitSet(data[index / 8], GetMask(index)); };
  if (!Store(data.size() * 8 - unusedBits, bitAt)) return Abort(error, AbortReason::outOfResources);
  // Store has set a length on the tag left by Reset; Accept replaces that tag with the decoded
  // one, which brings in a context number if there was one.
  return Accept(*element);
}

size_t BACnetPrimitiveBitSTRING::Encode(MutableOctets output, BACnetStackErrorContainer& error) const {
  const size_t headerLength = WriteHeader(output, error, "Invalid primitive bit string object");
  if (headerLength == 0) return 0;
  const size_t contentLength = CountContentOctets(bits_.size());
  if (output.size() - headerLength < contentLength) {
    return Abort(error, AbortReason::segmentationNotSupported,
                 "Error insufficient space. max_length=[%zu], message_offset=[%zu], value.size+encoding=[%zu]",
                 output.size(), headerLength, contentLength);
  }

  output[headerLength] = CountUnusedBits();
  const MutableOctets data = output.subspan(headerLength + 1, contentLength - 1);
  // The loop only sets bits, so the octets have to be zeroed first. This clears whatever the
  // buffer held and makes the unused bits zero, as Decode demands.
  std::ranges::fill(data, 0);
  for (size_t index = 0; index < bits_.size(); ++index) {
    if (bits_[index]) data[index / 8] |= GetMask(index);
  }
  return headerLength + contentLength;
}

bool BACnetPrimitiveBitSTRING::IsEqual(const BACnetObjectBase& other) const {
  const auto* that = dynamic_cast<const BACnetPrimitiveBitSTRING*>(&other);
  return that && bits_ == that->bits_;
}

void BACnetPrimitiveBitSTRING::Reset() {
  BACnetPrimitiveBase::Reset();
  bits_.clear();
  // The base's Reset has replaced the whole tag, so the length of an empty string, 1, has to be
  // set again after it.
  tag_.SetContentLength(CountContentOctets(0));
}

std::string BACnetPrimitiveBitSTRING::GetValueString() const {
  return RenderedText([&]() -> std::string {
    // An empty string gives an empty text, without the "b" that starts the others; the bits 1, 0,
    // 1 give "b101".
    if (bits_.empty()) return {};
    std::string text = "b";
    for (const bool bit : bits_) text += bit ? '1' : '0';
    return text;
  });
}

bool BACnetPrimitiveBitSTRING::GetAttributes(RenderAttributes& attributes) const {
  return RenderedAttributes(attributes, [&](RenderAttributes& added) -> bool {
    added["length"] = UInt64ToString(bits_.size());
    added["unusedBits"] = UInt8ToString(CountUnusedBits());
    return BACnetPrimitiveBase::GetAttributes(added);
  });
}

}  // namespace QVRBACnetStack
