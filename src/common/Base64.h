#pragma once

#include <string>
#include <string_view>

/// The octets of padded base64 (RFC 4648) of at most 4096 characters; empty for any other text.
std::string Base64Decode(std::string_view text);
