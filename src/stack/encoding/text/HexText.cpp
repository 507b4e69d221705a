/*
 * Converts hex text to octets and octets to hex text; the reader checks the whole input before it
 * writes the first octet.
 */
#include "stack/encoding/text/HexText.h"

#include <charconv>

namespace QVRBACnetStack {

size_t HexToOctets(std::string_view hex, MutableOctets output) {
  const size_t count = hex.size() / 2;
  if (hex.size() % 2 != 0 || output.size() < count) return 0;
  if (hex.find_first_not_of("0123456789ABCDEFabcdef") != std::string_view::npos) return 0;

  for (size_t index = 0; index < count; ++index) {
    const char* digits = hex.data() + 2 * index;
    // Octet `index` comes from digits 2 * index and the next: "0aFF" gives 0x0A, 0xFF. The check
    // above makes a failure impossible.
    std::from_chars(digits, digits + 2, output[index], 16);
  }
  return count;
}

std::string OctetsToHexString(Octets octets) {
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  std::string text = "0x";
  for (const uint8_t octet : octets) {
    text += kDigits[octet / 16];
    text += kDigits[octet % 16];
  }
  return text;
}

}  // namespace QVRBACnetStack
