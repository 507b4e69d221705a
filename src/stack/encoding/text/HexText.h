#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "stack/encoding/Octets.h"

namespace QVRBACnetStack {

// Pairs of hex digits of either case to octets. Answers their count; on any fault 0, with nothing written.
size_t HexToOctets(std::string_view hex, MutableOctets output);
inline size_t HexStringToOctets(const std::string& hex, MutableOctets output) { return HexToOctets(hex, output); }

// "0x" and two upper-case digits for each octet.
std::string OctetsToHexString(Octets octets);

}  // namespace QVRBACnetStack
