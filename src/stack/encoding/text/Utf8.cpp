/*
 * Decodes UTF-8 one character at a time, and checks or repairs whole texts with that decoder. Both
 * loops drop the length that ReadUtf8Character reports, which is at least one, so they come to an
 * end.
 */
#include "stack/encoding/text/Utf8.h"

#include <bit>

namespace QVRBACnetStack {
namespace {

constexpr size_t kMaxSequenceLength = 4;
// By the length of a sequence: anything smaller has a shorter form.
constexpr uint32_t kSmallestCodePoint[kMaxSequenceLength + 1] = {0, 0, 0x80, 0x800, 0x10000};
constexpr uint32_t kFirstSurrogate = 0xD800;
constexpr uint32_t kLastSurrogate = 0xDFFF;
constexpr uint32_t kLastCodePoint = 0x10FFFF;
constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// 0xxxxxxx stands alone, 10xxxxxx continues a sequence, and 110xxxxx to 11110xxx open one of two to four octets.
size_t CountLeadingOnes(char octet) { return static_cast<size_t>(std::countl_one(static_cast<uint8_t>(octet))); }

// Masks off the length bits: an octet with three leading ones keeps its low four bits, a
// continuation its low six. E2 82 AC thus gives 0x20AC.
uint32_t GetPayload(char octet) { return static_cast<uint8_t>(octet) & (0x7Fu >> CountLeadingOnes(octet)); }

}  // namespace

bool IsUtf8Continuation(char octet) { return CountLeadingOnes(octet) == 1; }

Utf8Character ReadUtf8Character(std::string_view text) {
  const size_t length = CountLeadingOnes(text[0]);
  uint32_t codePoint = GetPayload(text[0]);
  if (length == 0) return {1, codePoint};
  // A stray continuation, or an octet with five or more leading ones, is skipped alone.
  if (length == 1 || length > kMaxSequenceLength) return {1, std::nullopt};

  for (size_t index = 1; index < length; ++index) {
    // The octet that breaks the sequence is not counted, so it is read afresh: E2 41 gives one
    // malformed octet and then "A".
    if (index == text.size() || !IsUtf8Continuation(text[index])) return {index, std::nullopt};
    codePoint = codePoint << 6 | GetPayload(text[index]);
  }
  const bool isSurrogate = codePoint >= kFirstSurrogate && codePoint <= kLastSurrogate;
  // C0 80 decodes to 0, below the 0x80 that two octets require, and is refused as a whole.
  if (codePoint < kSmallestCodePoint[length] || isSurrogate || codePoint > kLastCodePoint)
    return {length, std::nullopt};
  return {length, codePoint};
}

std::string SanitizeUtf8(std::string_view text) {
  std::string sanitized;
  while (!text.empty()) {
    const Utf8Character character = ReadUtf8Character(text);
    sanitized += character.codePoint ? text.substr(0, character.length) : kReplacementCharacter;
    text.remove_prefix(character.length);
  }
  return sanitized;
}

bool IsWellFormedUtf8(std::string_view text) {
  while (!text.empty()) {
    const Utf8Character character = ReadUtf8Character(text);
    if (!character.codePoint) return false;
    text.remove_prefix(character.length);
  }
  return true;
}

}  // namespace QVRBACnetStack
