#include "support/Hex.h"

#include <gtest/gtest.h>

#include "stack/encoding/text/HexText.h"

namespace QVRBACnetStack {

std::vector<uint8_t> Hex(std::string_view text) {
  std::string digits(text);
  std::erase_if(digits, [](char character) { return character == ' ' || character == '\n'; });
  // Of the exact size, so that the address sanitizer sees a read past the end.
  std::vector<uint8_t> octets(digits.size() / 2);
  EXPECT_EQ(HexToOctets(digits, octets) * 2, digits.size()) << "not hex: " << text;
  return octets;
}

std::string ToHex(Octets octets) {
  const std::string digits = OctetsToHexString(octets).substr(2);
  std::string text;
  for (size_t offset = 0; offset < digits.size(); offset += 2) {
    if (offset > 0) text += ' ';
    text.append(digits, offset, 2);
  }
  return text;
}

}  // namespace QVRBACnetStack
