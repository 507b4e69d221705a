#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The octets of exactly four decimal numbers, each of one to three digits, with a dot between them.
std::optional<std::array<uint8_t, 4>> ParseDottedQuad(std::string_view text);

// The resolver reads "010" as octal, so a dotted quad loses its leading zeros first. Any other host stays as it is.
std::string WithDecimalOctets(std::string_view host);
