#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

// The scalar members of a JSON object, as text: strings unescaped, numbers and literals as written.
using JsonMembers = std::map<std::string, std::string>;

// Reads a text from outside that must be exactly one object. Nested objects and arrays are checked and left out.
std::optional<JsonMembers> ParseJsonObject(std::string_view text);
