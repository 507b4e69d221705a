#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A Semantic Versioning 2.0.0 version, read leniently: one to four numbers, a leading "v" and leading zeros pass.
struct SemVer {
  std::array<uint32_t, 4> numbers{};  // Those not written are 0.
  std::string prerelease;
};

std::optional<SemVer> ParseSemVer(std::string_view text);

// False when either is no version.
bool IsNewerVersion(std::string_view current, std::string_view latest);
