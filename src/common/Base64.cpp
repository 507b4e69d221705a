/*
 * Decodes base64 by collecting six bits a character and giving out an octet whenever eight are
 * there.
 */
#include "common/Base64.h"

#include <cstdint>

namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr size_t kMaxLength = 4096;
constexpr int kMaxPadding = 2;

}  // namespace

std::string Base64Decode(std::string_view text) {
  if (text.size() % 4 != 0 || text.size() > kMaxLength) return {};
  // At most two '=' go; a third is not in the alphabet and fails below.
  for (int padding = 0; padding < kMaxPadding && text.ends_with('='); ++padding) text.remove_suffix(1);

  std::string octets;
  uint32_t bits = 0;
  int bitCount = 0;
  for (const char character : text) {
    const size_t value = kAlphabet.find(character);
    if (value == std::string_view::npos) return {};
    bits = bits << 6 | static_cast<uint32_t>(value);
    bitCount += 6;
    if (bitCount >= 8) {
      bitCount -= 8;
      // "TQ==": 19 and 16 make 1232 in 12 bits; 1232 >> 4 is 77, "M", and the four bits left are
      // dropped.
      octets += static_cast<char>(bits >> bitCount);
    }
  }
  return octets;
}
