#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct WssUri {
  /// The host as a resolver wants it: an IPv6 literal without its brackets.
  std::string Address() const;

  std::string host;  ///< As written; may be empty.
  uint16_t port = 0;
  std::string path;  ///< With the query; "/" when there is none.
};

/// Parses "wss://host:port/path". The port is required.
std::optional<WssUri> ParseWssUri(std::string_view uri);
