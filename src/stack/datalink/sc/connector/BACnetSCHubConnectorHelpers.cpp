#include "stack/datalink/sc/connector/BACnetSCHubConnectorHelpers.h"

#include <charconv>
#include <iterator>

namespace QVRBACnetStack {
namespace {

constexpr size_t kNotFound = std::string_view::npos;

std::string_view FindHostAndPort(std::string_view uri) {
  constexpr std::string_view kSchemeEnd = "://";
  if (const size_t scheme = uri.find(kSchemeEnd); scheme != kNotFound) uri.remove_prefix(scheme + kSchemeEnd.size());
  uri = uri.substr(0, uri.find_first_of("/;?#"));
  if (const size_t user = uri.rfind('@'); user != kNotFound) uri.remove_prefix(user + 1);
  return uri;
}

std::optional<uint16_t> ParsePort(std::string_view digits) {
  constexpr size_t kMaxDigits = 5;
  uint16_t port = 0;
  const char* end = digits.data() + digits.size();
  const auto [stop, failure] = std::from_chars(digits.data(), end, port);
  if (digits.size() > kMaxDigits || failure != std::errc() || stop != end) return std::nullopt;
  return port;
}

}  // namespace

std::optional<WebsocketAuthority> BACnetSCHubConnectorHelpers::ParseWebsocketUriAuthority(std::string_view uri) {
  std::string_view rest = FindHostAndPort(uri);
  WebsocketAuthority authority{.host = rest.substr(0, rest.find(':')), .bracketed = rest.starts_with('[')};
  if (authority.bracketed) {
    const size_t close = rest.find(']');
    if (close == kNotFound) return std::nullopt;
    authority.host = rest.substr(1, close - 1);
    rest.remove_prefix(close + 1);
  } else {
    rest.remove_prefix(authority.host.size());
  }

  if (authority.host.empty()) return std::nullopt;
  if (rest.empty() || rest == ":") return authority;
  if (rest.starts_with(':')) authority.port = ParsePort(rest.substr(1));
  if (!authority.port) return std::nullopt;
  return authority;
}

ErrorCode BACnetSCHubConnectorHelpers::WebsocketCloseCodeToErrorCode(uint32_t closeCode) {
  using enum ErrorCode;
  // RFC 6455, section 7.4.
  constexpr uint32_t kFirstCloseCode = 1000;
  constexpr uint32_t kLastCloseCode = 4999;
  static constexpr ErrorCode kErrorCodes[] = {
      websocketClosedByPeer,        // 1000
      websocketEndpointLeaves,      // 1001
      websocketProtocolError,       // 1002
      websocketDataNotAccepted,     // 1003
      websocketError,               // 1004
      websocketError,               // 1005
      websocketClosedAbnormally,    // 1006
      websocketDataInconsistent,    // 1007
      websocketDataAgainstPolicy,   // 1008
      websocketFrameTooLong,        // 1009
      websocketExtensionMissing,    // 1010
      websocketRequestUnavailable,  // 1011
  };
  if (closeCode < kFirstCloseCode || closeCode > kLastCloseCode) return static_cast<ErrorCode>(closeCode);
  const size_t index = closeCode - kFirstCloseCode;
  return index < std::size(kErrorCodes) ? kErrorCodes[index] : websocketError;
}

}  // namespace QVRBACnetStack
