#pragma once

#include <span>
#include <string>
#include <string_view>

/// Two upper-case hexadecimal digits for each octet, with the separator between octets.
std::string HexText(std::span<const unsigned char> octets, std::string_view separator = {});
