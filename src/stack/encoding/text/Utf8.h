#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace QVRBACnetStack {

struct Utf8Character {
  size_t length;                      // the octets read, at least one
  std::optional<uint32_t> codePoint;  // none for a malformed sequence
};

bool IsUtf8Continuation(char octet);

// Reads the first character of a text that is not empty.
Utf8Character ReadUtf8Character(std::string_view text);

// A copy in which every malformed sequence is replaced by U+FFFD.
std::string SanitizeUtf8(std::string_view text);
// Whether it holds no malformed sequence: what SanitizeUtf8 leaves as it is, found without taking memory.
bool IsWellFormedUtf8(std::string_view text);

}  // namespace QVRBACnetStack
