#include "stack/encoding/primitives/BACnetPrimitiveCharSTRING.h"

#include <algorithm>

#include "stack/encoding/Failure.h"
#include "stack/encoding/rendering/RenderedText.h"
#include "stack/encoding/text/NumberText.h"
#include "stack/encoding/text/Utf8.h"

namespace QVRBACnetStack {
namespace {

constexpr auto kLastCharacterSet = static_cast<uint8_t>(CharacterSet::iso8859_1);
constexpr size_t kMaxOctetsPerCharacter = 4;
// A DBCS text opens with its code page.
constexpr size_t kCodePageLength = 2;

bool CheckCharacterSet(uint8_t octet, const LogSite& site = {}) {
  if (octet <= kLastCharacterSet) return true;
  return site.Error("Invalid character string encoding=[%u], must be between 0 and %u inclusively", octet,
                    kLastCharacterSet);
}

bool MapsToCodePoints(CharacterSet set) {
  return set == CharacterSet::utf8 || set == CharacterSet::ucs4 || set == CharacterSet::ucs2 ||
         set == CharacterSet::iso8859_1;
}

bool AppendUtf8(std::string_view text, std::vector<uint32_t>& codePoints) {
  while (!text.empty()) {
    const Utf8Character character = ReadUtf8Character(text);
    if (!character.codePoint) return false;
    codePoints.push_back(*character.codePoint);
    text.remove_prefix(character.length);
  }
  return true;
}

bool AppendFixedWidth(std::string_view text, size_t width, std::vector<uint32_t>& codePoints) {
  if (text.size() % width != 0) return false;
  for (size_t offset = 0; offset < text.size(); offset += width) {
    codePoints.push_back(ReadBigEndian(AsOctets(text.substr(offset, width))));
  }
  return true;
}

}  // namespace

BACnetPrimitiveCharSTRING::BACnetPrimitiveCharSTRING() : Cloneable(Datatype::characterString) {}

BACnetPrimitiveCharSTRING::BACnetPrimitiveCharSTRING(std::string_view utf8Text) : BACnetPrimitiveCharSTRING() {
  SetValue(utf8Text);
}

BACnetPrimitiveCharSTRING::BACnetPrimitiveCharSTRING(std::string_view text, uint8_t characterSetOctet)
    : BACnetPrimitiveCharSTRING() {
  SetValueFromRawEncoding(text, characterSetOctet);
}

bool BACnetPrimitiveCharSTRING::SetValue(std::string_view text, CharacterSet set) {
  return text.size() <= kMaxLength ? SetValueWithoutLengthCap(text, set) : MarkRefused();
}

bool BACnetPrimitiveCharSTRING::SetValueWithoutLengthCap(std::string_view text, CharacterSet set) {
  if (!CheckCharacterSet(static_cast<uint8_t>(set))) return MarkRefused();
  if (!TryAllocate([&] { value_ = text; })) {
    Log().Error("Out of memory");
    return MarkRefused();
  }
  encoding_ = set;
  return MarkSet(value_.size() + 1);
}

bool BACnetPrimitiveCharSTRING::SetValueFromRawEncoding(std::string_view text, uint8_t characterSetOctet) {
  if (!CheckCharacterSet(characterSetOctet)) return MarkRefused();
  return SetValue(text, static_cast<CharacterSet>(characterSetOctet));
}

size_t BACnetPrimitiveCharSTRING::GetCharacterCount() const {
  const size_t length = value_.size();
  // A character that is cut short counts too.
  switch (encoding_) {
    case CharacterSet::utf8:
      return length - static_cast<size_t>(std::ranges::count_if(value_, IsUtf8Continuation));
    case CharacterSet::ibmDbcs:
      return length <= kCodePageLength ? 0 : (length - kCodePageLength + 1) / 2;
    case CharacterSet::jisX0208:
    case CharacterSet::ucs2:
      return (length + 1) / 2;
    case CharacterSet::ucs4:
      return (length + 3) / 4;
    case CharacterSet::iso8859_1:
      break;
  }
  return length;
}

bool BACnetPrimitiveCharSTRING::IsWithinCharacterLimit(size_t limit) const {
  // The second test bounds malformed UTF-8, whose stray continuation octets count as no characters.
  return GetCharacterCount() <= limit && value_.size() <= kMaxOctetsPerCharacter * limit;
}

bool BACnetPrimitiveCharSTRING::IsWellFormed() const {
  return encoding_ != CharacterSet::utf8 || IsWellFormedUtf8(value_);
}

bool BACnetPrimitiveCharSTRING::DecodeToCodePoints(std::string_view text, CharacterSet set,
                                                   std::vector<uint32_t>& codePoints) {
  codePoints.clear();
  if (!TryAllocate([&] { codePoints.reserve(text.size()); })) return Log().Error("Out of memory");
  switch (set) {
    case CharacterSet::utf8:
      return AppendUtf8(text, codePoints);
    case CharacterSet::ucs4:
      return AppendFixedWidth(text, 4, codePoints);
    case CharacterSet::ucs2:
      return AppendFixedWidth(text, 2, codePoints);
    case CharacterSet::iso8859_1:
      return AppendFixedWidth(text, 1, codePoints);
    default:
      return false;
  }
}

bool BACnetPrimitiveCharSTRING::IsEmptyText(std::string_view text, CharacterSet set) {
  return text.empty() || (set == CharacterSet::ibmDbcs && text.size() == kCodePageLength);
}

bool BACnetPrimitiveCharSTRING::TextEquals(std::string_view left, CharacterSet leftSet, std::string_view right,
                                           CharacterSet rightSet) {
  if (IsEmptyText(left, leftSet) && IsEmptyText(right, rightSet)) return true;
  if (!MapsToCodePoints(leftSet) || !MapsToCodePoints(rightSet)) return leftSet == rightSet && left == right;

  std::vector<uint32_t> leftPoints;
  std::vector<uint32_t> rightPoints;
  return DecodeToCodePoints(left, leftSet, leftPoints) && DecodeToCodePoints(right, rightSet, rightPoints) &&
         leftPoints == rightPoints;
}

bool BACnetPrimitiveCharSTRING::TextContains(std::string_view text, CharacterSet set, std::string_view pattern,
                                             CharacterSet patternSet) {
  if (MapsToCodePoints(set) && MapsToCodePoints(patternSet)) {
    std::vector<uint32_t> textPoints;
    std::vector<uint32_t> patternPoints;
    return DecodeToCodePoints(text, set, textPoints) && DecodeToCodePoints(pattern, patternSet, patternPoints) &&
           !patternPoints.empty() &&
           std::search(textPoints.begin(), textPoints.end(), patternPoints.begin(), patternPoints.end()) !=
               textPoints.end();
  }

  const size_t prefixLength = set == CharacterSet::ibmDbcs ? kCodePageLength : 0;
  return set == patternSet && pattern.size() > prefixLength && text.starts_with(pattern.substr(0, prefixLength)) &&
         text.find(pattern.substr(prefixLength), prefixLength) != std::string_view::npos;
}

size_t BACnetPrimitiveCharSTRING::MeasureReservedCharacterSetField(Octets input, uint8_t tagNumber) {
  BACnetTag tag;
  const size_t headerLength = tag.Decode(input, /*logFaults=*/false);
  if (headerLength == 0 || !tag.IsContextTagWithNumber(tagNumber)) return 0;
  const size_t contentLength = tag.GetContentLength();
  if (contentLength == 0 || contentLength > input.size() - headerLength) return 0;
  return input[headerLength] > kLastCharacterSet ? headerLength + contentLength : 0;
}

size_t BACnetPrimitiveCharSTRING::Decode(Octets input, BACnetStackErrorContainer& error) {
  Reset();
  if (input.empty()) return Abort(error, AbortReason::other);
  const auto element = ReadStringHeader(input, error, "Could not extract BACnet Tag");
  if (!element) return 0;
  if (element->GetContentLength() == 0) {
    return Reject(error, RejectReason::invalidTag, "Malformed packet, string length <= 0, [%zu]",
                  element->GetContentLength());
  }
  if (element->afterHeader.empty())
    return Reject(error, RejectReason::invalidTag, "CharacterString truncated - missing encoding octet");

  const uint8_t set = element->afterHeader[0];
  if (set > kLastCharacterSet) {
    error.SetReservedCharacterSetReject();
    return Log().Error("Malformed packet, character set=[%u] is not one defined by cl. 20.2.9", set);
  }
  if (!element->IsComplete()) return Reject(error, RejectReason::other, "Not enough bytes to read");
  if (!TryAllocate([&] { value_ = AsText(element->GetContent().subspan(1)); })) return AbortOutOfMemory(error);
  encoding_ = static_cast<CharacterSet>(set);
  return Accept(*element);
}

size_t BACnetPrimitiveCharSTRING::Encode(MutableOctets output, BACnetStackErrorContainer& error) const {
  constexpr size_t kEmptyTextLength = 2;
  if (output.empty()) return AbortOutOfSpace(error);
  if (output.size() < kEmptyTextLength)
    return Abort(error, AbortReason::segmentationNotSupported, "Not enough space to encode this object");
  if (!IsValid()) return Abort(error, AbortReason::other, "The character string is not valid");
  const size_t headerLength = tag_.Encode(output);
  if (headerLength == 0) return Abort(error, ExplainTagFailure(output), "size<=0");

  const size_t contentLength = value_.size() + 1;
  if (output.size() - headerLength < contentLength) {
    // The text stays out of the log: it may be a password.
    return Abort(error, AbortReason::segmentationNotSupported,
                 "Error_insufficient_space. max_length=[%zu], message_offset=[%zu], value.size+encoding=[%zu]",
                 output.size(), headerLength, contentLength);
  }
  output[headerLength] = static_cast<uint8_t>(encoding_);
  const auto octets = AsOctets(value_);
  std::copy(octets.begin(), octets.end(), output.data() + headerLength + 1);
  return headerLength + contentLength;
}

size_t BACnetPrimitiveCharSTRING::GetMinimumMemoryCount() const { return MeasureElement(value_.size() + 1); }

bool BACnetPrimitiveCharSTRING::IsEqual(const BACnetObjectBase& other) const {
  const auto* that = dynamic_cast<const BACnetPrimitiveCharSTRING*>(&other);
  return that && encoding_ == that->encoding_ && value_ == that->value_;
}

void BACnetPrimitiveCharSTRING::Reset() {
  BACnetPrimitiveBase::Reset();
  value_.clear();
  encoding_ = CharacterSet::utf8;
}

std::string BACnetPrimitiveCharSTRING::GetValueString() const {
  return RenderedText([&]() -> std::string { return value_; });
}

bool BACnetPrimitiveCharSTRING::GetAttributes(RenderAttributes& attributes) const {
  return RenderedAttributes(attributes, [&](RenderAttributes& added) -> bool {
    added["length"] = UInt64ToString(value_.size());
    added["encoding"] = UInt8ToString(static_cast<uint8_t>(encoding_));
    return BACnetPrimitiveBase::GetAttributes(added);
  });
}

}  // namespace QVRBACnetStack
