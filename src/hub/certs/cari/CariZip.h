#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "hub/certs/cari/CariTree.h"

// The subset of the zip format that carries a CARI tree: one part, stored or deflated, no zip64, no encryption.
namespace Cari {

inline constexpr size_t kMaxZipSize = 4 * 1024 * 1024;
inline constexpr size_t kMaxZipEntries = 4096;
inline constexpr size_t kMaxUnpackedSize = 16 * 1024 * 1024;

// Reads an untrusted zip within the limits above. After a failure the tree must not be used.
bool ReadZip(std::string_view zip, Tree& tree, std::string& error);

std::string WriteZip(const Tree& tree);

// Whether an entry name stays inside the tree and holds no control characters.
bool IsSafeZipPath(std::string_view name);

}  // namespace Cari
