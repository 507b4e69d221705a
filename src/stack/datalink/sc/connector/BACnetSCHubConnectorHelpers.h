#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "stack/encoding/ErrorCodes.h"

namespace QVRBACnetStack {

// The host and port of a WebSocket URI. The host refers to the URI's text.
struct WebsocketAuthority {
  std::string_view host;
  bool bracketed = false;  // an IPv6 literal; `host` is without the brackets
  std::optional<uint16_t> port = {};
};

namespace BACnetSCHubConnectorHelpers {

std::optional<WebsocketAuthority> ParseWebsocketUriAuthority(std::string_view uri);
inline bool IsWellFormedWebsocketUriAuthority(std::string_view uri) {
  return ParseWebsocketUriAuthority(uri).has_value();
}

// A number that is no close code is taken to be an error code already.
ErrorCode WebsocketCloseCodeToErrorCode(uint32_t closeCode);

}  // namespace BACnetSCHubConnectorHelpers

}  // namespace QVRBACnetStack
