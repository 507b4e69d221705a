#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "stack/encoding/Octets.h"

namespace QVRBACnetStack {

// "21 05" or "2105" as octets. Anything but pairs of hex digits and blanks fails the test.
std::vector<uint8_t> Hex(std::string_view text);

// Octets as "21 05", in upper case.
std::string ToHex(Octets octets);

}  // namespace QVRBACnetStack
