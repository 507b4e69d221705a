/*
 * Splits a wss URI into host, port and path, and gives the host in the form for looking it up.
 */
#include "hub/sc_transport/WssUri.h"

#include "common/Text.h"
#include "platform/DottedQuad.h"

std::string WssUri::Address() const {
  return host.starts_with('[') && host.ends_with(']') ? host.substr(1, host.size() - 2) : WithDecimalOctets(host);
}

std::optional<WssUri> ParseWssUri(std::string_view uri) {
  constexpr std::string_view kScheme = "wss://";
  if (!uri.starts_with(kScheme)) return std::nullopt;
  uri.remove_prefix(kScheme.size());

  const std::string_view authority = uri.substr(0, uri.find('/'));
  const std::string_view path = uri.substr(authority.size());
  // The last colon, since an IPv6 host has its own: "[::1]:4443" gives the host "[::1]", brackets
  // kept, and port 4443.
  const size_t colon = authority.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;

  const auto port = ParseDecimal(authority.substr(colon + 1), 1, UINT16_MAX);
  if (!port) return std::nullopt;
  return WssUri{std::string(authority.substr(0, colon)), static_cast<uint16_t>(*port),
                std::string(path.empty() ? "/" : path)};
}
