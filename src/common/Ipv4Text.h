#pragma once

#include <string_view>

/// Exactly four numbers of one to three digits, each at most 255, with a dot between them.
bool IsDottedQuadIpv4(std::string_view text);

/// A dotted quad that begins with "127.".
bool IsLoopbackIpv4(std::string_view text);
