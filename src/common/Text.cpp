/*
 * Formats, cleans, checks and parses text without keeping any state. The pieces build on each
 * other: `Format` hands its arguments to `FormatList`, both UTF-8 checks step through the text by
 * `Utf8SequenceLength`, and `ParseDecimal` strips what it tolerates before `ParseDigits` does the
 * strict work.
 */
#include "common/Text.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdio>

namespace {

constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";

// Exactly one leading one bit, the form 10xxxxxx.
bool IsUtf8Continuation(char octet) { return std::countl_one(static_cast<uint8_t>(octet)) == 1; }

}  // namespace

std::string ShellWord(std::string_view text) {
  constexpr std::string_view kPlain = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-+.,/:@%=";
  // Empty text needs the quotes, or the word would vanish from the command.
  if (!text.empty() && text.find_first_not_of(kPlain) == std::string_view::npos) return std::string(text);
  // Inside single quotes only a single quote itself needs care.
  std::string word = "'";
  // A quote closes the quoted part, stands escaped and opens it again: a'b becomes 'a'\''b'.
  for (const char character : text) word += character == '\'' ? std::string("'\\''") : std::string(1, character);
  return word + "'";
}

std::string Format(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::string text = FormatList(format, arguments);
  va_end(arguments);
  return text;
}

std::string FormatList(const char* format, va_list arguments) {
  va_list measured;
  // Measuring uses up an argument list, so it works on a copy and leaves `arguments` for the real
  // pass.
  va_copy(measured, arguments);
  const int length = std::vsnprintf(nullptr, 0, format, measured);
  va_end(measured);
  if (length <= 0) return {};

  std::string text(static_cast<size_t>(length), '\0');
  std::vsnprintf(text.data(), text.size() + 1, format, arguments);
  return text;
}

std::string LogSafeText(std::string_view text, size_t limit) {
  std::string safe;
  safe.reserve(std::min(text.size(), limit));
  for (const unsigned char octet : text) {
    // Looked at before each octet, so text that exactly fills the limit gets no "...", and an
    // escape begun below the limit may run up to three characters past it.
    if (safe.size() >= limit) return safe + "...";
    if (octet < 0x20 || octet == 0x7F) {
      safe += Format("\\x%02x", octet);
    } else {
      safe += static_cast<char>(octet);
    }
  }
  return safe;
}

std::string TrimSpaces(std::string_view text) {
  const size_t first = text.find_first_not_of(kWhiteSpace);
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(kWhiteSpace) - first + 1));
}

std::string ToLower(std::string_view text) {
  std::string lower(text);
  for (char& letter : lower) {
    // Done by hand rather than with `tolower`, so the locale has no say and octets of UTF-8
    // sequences stay untouched.
    if (letter >= 'A' && letter <= 'Z') letter += 'a' - 'A';
  }
  return lower;
}

size_t Utf8SequenceLength(std::string_view text) {
  if (text.empty()) return 0;

  // The leading one bits of the first octet count the octets of the sequence.
  const size_t length = std::countl_one(static_cast<uint8_t>(text.front()));
  if (length == 0) return 1;
  // One leading bit is a continuation octet with no start; the last test catches a sequence cut
  // off by the end of the text.
  if (length == 1 || length > 4 || length > text.size()) return 0;
  return std::ranges::all_of(text.substr(1, length - 1), IsUtf8Continuation) ? length : 0;
}

bool IsValidUtf8(std::string_view text) {
  while (const size_t length = Utf8SequenceLength(text)) text.remove_prefix(length);
  return text.empty();
}

bool IsWellFormedUtf8(std::string_view text) {
  // Indexed by sequence length: a smaller value had a shorter form. C0 AF decodes to 0x2F, below
  // 0x80, and is refused.
  constexpr uint32_t kLeastOfLength[] = {0, 0, 0x80, 0x800, 0x10000};
  constexpr uint32_t kHighest = 0x10ffff;
  constexpr uint32_t kFirstSurrogate = 0xd800;
  constexpr uint32_t kLastSurrogate = 0xdfff;
  while (!text.empty()) {
    const size_t length = Utf8SequenceLength(text);
    if (length == 0) return false;
    const auto first = static_cast<uint8_t>(text.front());
    // The mask drops the length bits. For E2 82 AC it is 0x0f, leaving 2; the two continuation
    // octets bring that to 0x82 and then 0x20AC.
    uint32_t value = length == 1 ? first : first & (0xff >> (length + 1));
    for (const char octet : text.substr(1, length - 1)) value = value << 6 | (static_cast<uint8_t>(octet) & 0x3f);
    if (value < kLeastOfLength[length] || value > kHighest || (value >= kFirstSurrogate && value <= kLastSurrogate)) {
      return false;
    }
    text.remove_prefix(length);
  }
  return true;
}

std::optional<uint64_t> ParseDecimal(std::string_view text, uint64_t low, uint64_t high) {
  // For blank text the search gives `npos`; the `min` turns that into an empty text, which
  // `ParseDigits` refuses.
  text.remove_prefix(std::min(text.find_first_not_of(kWhiteSpace), text.size()));
  if (text.starts_with('+')) text.remove_prefix(1);
  return ParseDigits(text, low, high);
}

std::optional<uint64_t> ParseDigits(std::string_view text, uint64_t low, uint64_t high) {
  uint64_t value = 0;
  const char* const end = text.data() + text.size();
  const auto [stoppedAt, error] = std::from_chars(text.data(), end, value);
  // `from_chars` takes no sign or space for an unsigned value and reports overflow as an error;
  // the end check refuses "12a".
  if (error != std::errc{} || stoppedAt != end || value < low || value > high) return std::nullopt;
  return value;
}
