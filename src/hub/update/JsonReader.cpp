/*
 * Parses one JSON object of bounded size into a flat map of its scalar members. JsonReader holds
 * the unread remainder as a view, and each step cuts what it took off the front. There is no going
 * back, so the first failure ends the whole parse, and ParseJsonObject drops what was collected
 * until then. Nested objects and arrays run through the same checks, but their contents are not
 * kept.
 */
#include "hub/update/JsonReader.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace {

constexpr size_t kMaxTextBytes = 262144;
// Bounds the recursion, so that deeply nested input cannot exhaust the stack. Values of the
// outermost object are at level 0, and a value inside 65 further containers is refused.
constexpr int kMaxLevel = 64;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

constexpr uint32_t kFirstHighSurrogate = 0xD800;
constexpr uint32_t kFirstLowSurrogate = 0xDC00;
constexpr uint32_t kSurrogatesOfAKind = 0x400;
constexpr uint32_t kFirstSupplementary = 0x10000;

bool IsHighSurrogate(uint32_t unit) { return unit >= kFirstHighSurrogate && unit < kFirstLowSurrogate; }
bool IsLowSurrogate(uint32_t unit) {
  return unit >= kFirstLowSurrogate && unit < kFirstLowSurrogate + kSurrogatesOfAKind;
}

// A lead byte that tells how many bytes follow, then six bits in each of those.
void AppendUtf8(std::string& text, uint32_t codePoint) {
  constexpr uint32_t kLeadBits[] = {0x00, 0xC0, 0xE0, 0xF0};
  // Each threshold reached adds one byte. U+20AC reaches two: the lead byte is 0xE0 | 0x2 = 0xE2,
  // and 0x82 and 0xAC follow.
  int following = (codePoint >= 0x80) + (codePoint >= 0x800) + (codePoint >= kFirstSupplementary);
  text += static_cast<char>(kLeadBits[following] | (codePoint >> (6 * following)));
  while (following-- > 0) text += static_cast<char>(0x80 | ((codePoint >> (6 * following)) & 0x3F));
}

// Recursive descent over one text. Every Read operation consumes what it read and is false for bad input.
class JsonReader {
 public:
  explicit JsonReader(std::string_view text) : rest_(text) { Take(kByteOrderMark); }

  bool AtEnd() {
    SkipWhitespace();
    return rest_.empty();
  }

  // `members` is null for a nested object.
  bool ReadObject(JsonMembers* members, int level) {
    if (!TakeToken("{")) return false;
    if (TakeToken("}")) return true;
    do {
      std::string name;
      std::optional<std::string> scalar;
      if (!ReadString(name) || !TakeToken(":") || !ReadValue(scalar, level)) return false;
      // Of several scalars with the same name the last one counts. A nested object or array leaves
      // the map as it was.
      if (members && scalar) (*members)[name] = std::move(*scalar);
    } while (TakeToken(","));
    return TakeToken("}");
  }

 private:
  void SkipWhitespace() { TakeWhile(" \t\n\r"); }

  std::string_view TakeWhile(std::string_view allowed) {
    const std::string_view taken = rest_.substr(0, rest_.find_first_not_of(allowed));
    rest_.remove_prefix(taken.size());
    return taken;
  }

  bool Take(std::string_view expected) {
    if (!rest_.starts_with(expected)) return false;
    rest_.remove_prefix(expected.size());
    return true;
  }

  bool TakeToken(std::string_view token) {
    SkipWhitespace();
    return Take(token);
  }

  // The caller must make sure that something is left, since front() on an empty view is undefined.
  char TakeByte() {
    const char byte = rest_.front();
    rest_.remove_prefix(1);
    return byte;
  }

  // `scalar` stays empty for an object or an array.
  bool ReadValue(std::optional<std::string>& scalar, int level) {
    // AtEnd also skips whitespace, so front() below is the first byte of the value.
    if (level > kMaxLevel || AtEnd()) return false;
    if (rest_.front() == '{') return ReadObject(nullptr, level + 1);
    if (rest_.front() == '"') return ReadString(scalar.emplace());
    if (Take("[")) return ReadElements(level + 1);
    for (const std::string_view literal : {"true", "false", "null"}) {
      if (!Take(literal)) continue;
      // Kept as text, so the literal null and the string "null" look the same to the caller.
      scalar = literal;
      return true;
    }
    return ReadNumber(scalar.emplace());
  }

  bool ReadElements(int level) {
    if (TakeToken("]")) return true;
    do {
      std::optional<std::string> discarded;
      if (!ReadValue(discarded, level)) return false;
    } while (TakeToken(","));
    return TakeToken("]");
  }

  // Nobody computes with these numbers, so their form is not checked beyond the first digit.
  bool ReadNumber(std::string& number) {
    if (Take("-")) number = "-";
    const std::string_view digits = TakeWhile("0123456789");
    number.append(digits).append(TakeWhile("0123456789.eE+-"));
    return !digits.empty();
  }

  bool ReadString(std::string& text) {
    if (!TakeToken("\"")) return false;
    while (!rest_.empty()) {
      const char byte = TakeByte();
      if (byte == '"') return true;
      if (static_cast<unsigned char>(byte) < ' ') return false;
      if (byte != '\\') {
        text += byte;
      } else if (!ReadEscape(text)) {
        return false;
      }
    }
    return false;
  }

  bool ReadEscape(std::string& text) {
    constexpr std::string_view kLetters = "\"\\/bfnrt";
    // Must match kLetters place by place: n is at index 5 there, and index 5 here is the line
    // feed.
    constexpr std::string_view kMeanings = "\"\\/\b\f\n\r\t";
    if (Take("u")) return ReadCodePoint(text);
    if (rest_.empty()) return false;
    const size_t index = kLetters.find(TakeByte());
    if (index == std::string_view::npos) return false;
    text += kMeanings[index];
    return true;
  }

  bool ReadCodePoint(std::string& text) {
    uint32_t codePoint = 0;
    // A low surrogate cannot come first, and a high one needs a low one right after it, so no half
    // pair reaches AppendUtf8. The pair D83D DE00 gives 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600.
    if (!ReadUtf16Unit(codePoint) || IsLowSurrogate(codePoint)) return false;
    if (IsHighSurrogate(codePoint)) {
      uint32_t low = 0;
      if (!Take("\\u") || !ReadUtf16Unit(low) || !IsLowSurrogate(low)) return false;
      codePoint =
          kFirstSupplementary + (codePoint - kFirstHighSurrogate) * kSurrogatesOfAKind + (low - kFirstLowSurrogate);
    }
    AppendUtf8(text, codePoint);
    return true;
  }

  bool ReadUtf16Unit(uint32_t& unit) {
    constexpr size_t kHexDigits = 4;
    if (rest_.size() < kHexDigits) return false;
    const char* end = rest_.data() + kHexDigits;
    // All four characters must be hex digits: "12G4" stops at the G, short of the end.
    if (std::from_chars(rest_.data(), end, unit, 16).ptr != end) return false;
    rest_.remove_prefix(kHexDigits);
    return true;
  }

  std::string_view rest_;
};

}  // namespace

std::optional<JsonMembers> ParseJsonObject(std::string_view text) {
  if (text.size() > kMaxTextBytes) return std::nullopt;
  JsonReader reader(text);
  JsonMembers members;
  // The second test refuses anything but whitespace after the closing brace.
  if (!reader.ReadObject(&members, 0) || !reader.AtEnd()) return std::nullopt;
  return members;
}
