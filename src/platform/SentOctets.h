#pragma once

#include <cstdint>
#include <optional>

/// How many of the octets written to a TCP socket its peer has acknowledged since the connection opened: it grows
/// exactly while the peer takes what it is sent. Empty when the socket cannot tell.
std::optional<uint64_t> OctetsAcknowledged(int socket);
