#pragma once

#include <string_view>

/// Compares two secrets by their SHA-256 digests, so that the time taken tells nothing of content or length.
bool DigestEquals(std::string_view first, std::string_view second);
