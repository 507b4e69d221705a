#pragma once

#include <string>

/// What a limit per source counts a peer's address as: an IPv6 address as its /64, the network that one host is
/// given (RFC 4291, 2.5.4), so that a host cannot pass the limit by changing addresses within it; an IPv4 address, also
/// as it reads on a dual-stack socket ("::ffff:192.0.2.1"), as itself. Any other text stays as it is.
std::string SourceNetwork(const std::string& address);
