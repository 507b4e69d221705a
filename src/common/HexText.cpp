/*
 * Writes octets as hexadecimal, high half first: 0xAB and 0x05 with ":" give "AB:05".
 */
#include "common/HexText.h"

std::string HexText(std::span<const unsigned char> octets, std::string_view separator) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (const unsigned char octet : octets) {
    if (!text.empty()) text += separator;
    text += kDigits[octet >> 4];
    text += kDigits[octet & 0x0F];
  }
  return text;
}
