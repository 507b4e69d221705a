#include "hub/http/RequestHead.h"

#include <libwebsockets.h>

#include "common/Text.h"
#include "platform/net/ListeningSocket.h"

namespace QVRSc {
namespace {

constexpr int kTextBufferSize = 1024;
constexpr int kNumberBufferSize = 32;
constexpr int kMaxQueryArguments = 64;

bool HasHeader(lws* handle, lws_token_indexes header) { return lws_hdr_total_length(handle, header) > 0; }

// Also true for a header with an empty value: the library gives its first fragment, of no octets, only when it came.
bool IsPresent(lws* handle, lws_token_indexes header) {
  char octet;
  return HasHeader(handle, header) || lws_hdr_copy_fragment(handle, &octet, sizeof octet, header, 0) == 0;
}

// Empty for an absent header; nothing for one that is too long.
std::optional<std::string> ReadHeaderText(lws* handle, lws_token_indexes header, int bufferSize = kTextBufferSize) {
  std::string text(bufferSize, '\0');
  const int length = lws_hdr_copy(handle, text.data(), bufferSize, header);
  if (length < 0) return std::nullopt;
  text.resize(length);
  return text;
}

std::optional<std::string> ReadHost(lws* handle) {
  return ReadHeaderText(handle, HasHeader(handle, WSI_TOKEN_HOST) ? WSI_TOKEN_HOST : WSI_TOKEN_HTTP_COLON_AUTHORITY);
}

// The library has already undone "+" and "%XX". Doing so again would turn "%2B" into a space.
std::map<std::string, std::string> ParseQueryArgs(lws* handle) {
  std::map<std::string, std::string> query;
  char buffer[kTextBufferSize];
  for (int index = 0; index < kMaxQueryArguments; ++index) {
    const int length = lws_hdr_copy_fragment(handle, buffer, sizeof buffer, WSI_TOKEN_HTTP_URI_ARGS, index);
    if (length <= 0) break;
    const std::string argument(buffer, length);
    const size_t equals = argument.find('=');
    query[argument.substr(0, equals)] = equals == std::string::npos ? "" : argument.substr(equals + 1);
  }
  return query;
}

bool IsProxied(lws* handle) {
  constexpr std::string_view kForwarded = "forwarded:";
  return HasHeader(handle, WSI_TOKEN_X_FORWARDED_FOR) || IsPresent(handle, WSI_TOKEN_HTTP_X_REAL_IP) ||
         lws_hdr_custom_length(handle, kForwarded.data(), kForwarded.size()) >= 0;
}

}  // namespace

RequestHead ReadRequestHead(lws* handle, std::string_view path) {
  RequestHead head;
  const std::optional<std::string> host = ReadHost(handle);
  head.hostReadable = host.has_value();
  if (HasHeader(handle, WSI_TOKEN_HTTP_CONTENT_LENGTH)) {
    head.contentLength = ReadHeaderText(handle, WSI_TOKEN_HTTP_CONTENT_LENGTH, kNumberBufferSize);
  }
  head.chunked = ToLower(ReadHeaderText(handle, WSI_TOKEN_HTTP_TRANSFER_ENCODING).value_or("")) == "chunked";

  HttpRequest& request = head.request;
  request.method = HasHeader(handle, WSI_TOKEN_POST_URI) ? "POST" : "GET";
  request.path = path;
  request.query = ParseQueryArgs(handle);
  request.authorization = ReadHeaderText(handle, WSI_TOKEN_HTTP_AUTHORIZATION).value_or("");
  request.host = host.value_or("");
  request.contentType = ReadHeaderText(handle, WSI_TOKEN_HTTP_CONTENT_TYPE).value_or("");
  request.peer = PeerAddressOf(lws_get_socket_fd(handle)).host;
  request.proxied = IsProxied(handle);
  request.loopback = IsLoopbackAddress(request.peer) && !request.proxied;
  request.https = lws_is_ssl(handle);
  return head;
}

bool IsLoopbackAddress(std::string_view address) {
  constexpr std::string_view kMappedIpv4 = "::ffff:";
  constexpr std::string_view kLoopbackNetwork = "127.";
  if (address.starts_with(kMappedIpv4)) address.remove_prefix(kMappedIpv4.size());
  return address == "::1" || address == "localhost" ||
         (address.starts_with(kLoopbackNetwork) && address != kLoopbackNetwork);
}

}  // namespace QVRSc
