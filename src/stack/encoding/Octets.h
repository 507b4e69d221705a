#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace QVRBACnetStack {

// Views of octets that someone else owns: what a decoder reads, and the room that an encoder fills.
using Octets = std::span<const uint8_t>;
using MutableOctets = std::span<uint8_t>;

// The longest run of octets that the stack holds or passes around.
inline constexpr size_t kMaxBufferLength = 65535;

inline Octets AsOctets(std::string_view text) { return {reinterpret_cast<const uint8_t*>(text.data()), text.size()}; }
inline std::string_view AsText(Octets octets) { return {reinterpret_cast<const char*>(octets.data()), octets.size()}; }

// Bit 0 is the least significant.
constexpr bool TestBit(uint8_t octet, unsigned bit) { return bit < 8 && ((octet >> bit) & 1) != 0; }
constexpr bool AnyBitSet(uint8_t octet, uint8_t mask) { return (octet & mask) != 0; }
constexpr uint8_t AssignBit(uint8_t octet, unsigned bit, bool value) {
  const unsigned mask = bit < 8 ? 1u << bit : 0u;
  return static_cast<uint8_t>(value ? octet | mask : octet & ~mask);
}

// The number that all of `octets` spell, most significant first.
template <class Number = uint32_t>
constexpr Number ReadBigEndian(Octets octets) {
  uint64_t value = 0;
  for (const uint8_t octet : octets) value = value << 8 | octet;
  return static_cast<Number>(value);
}

// Fills all of `output` with the low-order octets of `value`, most significant first.
constexpr void WriteBigEndian(MutableOctets output, uint64_t value) {
  for (size_t index = output.size(); index > 0; --index, value >>= 8) output[index - 1] = static_cast<uint8_t>(value);
}

// The fewest octets that hold `value`; zero takes one.
constexpr size_t CountSignificantOctets(uint64_t value) {
  size_t count = 1;
  while ((value >>= 8) != 0) ++count;
  return count;
}

}  // namespace QVRBACnetStack
