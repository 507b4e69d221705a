#include "hub/http/RequestHead.h"

#include <libwebsockets.h>

#include <algorithm>
#include <vector>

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

// The library keeps each line of a repeated header as a fragment, and joins them with commas.
int CountLines(lws* handle, lws_token_indexes header) {
  char octet;
  int count = 0;
  while (lws_hdr_fragment_length(handle, header, count) > 0 ||
         lws_hdr_copy_fragment(handle, &octet, sizeof octet, header, count) == 0) {
    ++count;
  }
  return count;
}

// RFC 9110 section 5.6.1: empty elements of a list do not count.
std::vector<std::string> ListedCodings(std::string_view list) {
  std::vector<std::string> codings;
  for (size_t start = 0; start <= list.size();) {
    const size_t comma = std::min(list.find(',', start), list.size());
    if (std::string coding = ToLower(TrimSpaces(list.substr(start, comma - start))); !coding.empty()) {
      codings.push_back(std::move(coding));
    }
    start = comma + 1;
  }
  return codings;
}

std::vector<std::string> SplitList(std::string_view list) {
  std::vector<std::string> elements;
  for (size_t start = 0; start <= list.size();) {
    const size_t comma = std::min(list.find(',', start), list.size());
    elements.push_back(TrimSpaces(list.substr(start, comma - start)));
    start = comma + 1;
  }
  return elements;
}

bool IsWholeNumber(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

// RFC 9110 section 8.6 lets a list of one value repeated count as that value; one that is no whole number is left as
// written, for the caller to refuse.
std::optional<std::string> ReadContentLength(lws* handle, const char*& malformed) {
  std::optional<std::string> text = ReadHeaderText(handle, WSI_TOKEN_HTTP_CONTENT_LENGTH);
  if (!text) return std::nullopt;
  const std::vector<std::string> values = SplitList(*text);
  if (!std::ranges::all_of(values, IsWholeNumber)) return text;
  if (std::ranges::any_of(values, [&](const std::string& value) { return value != values.front(); })) {
    malformed = "the request's Content-Length values differ";
    return std::nullopt;
  }
  if (values.front().size() >= kNumberBufferSize) return std::nullopt;
  return values.front();
}

// RFC 9112 section 6.1 and 6.3. The library frames a body only by its Content-Length, and the server decodes no
// transfer coding but chunked. A coding's name is not case-sensitive (RFC 9112 section 7), and one that the server
// does not know gets 501 whatever else the head holds.
const char* CheckTransferEncoding(lws* handle, bool isHttp10, bool hasContentLength, int& status) {
  if (!HasHeader(handle, WSI_TOKEN_HTTP_TRANSFER_ENCODING)) return nullptr;
  if (isHttp10) return "an HTTP/1.0 request may not carry Transfer-Encoding";
  const std::optional<std::string> codings = ReadHeaderText(handle, WSI_TOKEN_HTTP_TRANSFER_ENCODING);
  if (!codings) return "the request's transfer codings do not end with chunked";
  const std::vector<std::string> list = ListedCodings(*codings);
  if (std::ranges::any_of(list, [](const std::string& coding) { return coding != "chunked"; })) {
    status = HttpStatus::kNotImplemented;
    return "the server knows no transfer coding but chunked";
  }
  if (hasContentLength) return "the request carries both Transfer-Encoding and Content-Length";
  if (list.empty()) return "the request's transfer codings do not end with chunked";
  return list.size() == 1 ? nullptr : "the request's body is chunked more than once";
}

// RFC 9112 section 3.2.
const char* CheckHost(lws* handle, bool isHttp10) {
  const int lines = CountLines(handle, WSI_TOKEN_HOST);
  if (lines > 1) return "the request carries more than one Host header";
  if (lines == 0 && !isHttp10 && !IsPresent(handle, WSI_TOKEN_HTTP_COLON_AUTHORITY)) {
    return "an HTTP/1.1 request must carry a Host header";
  }
  return nullptr;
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

// Of the methods that the library knows, which it reads as a header of its own.
std::string MethodOf(lws* handle) {
  constexpr std::pair<lws_token_indexes, const char*> kMethods[] = {
      {WSI_TOKEN_GET_URI, "GET"},        {WSI_TOKEN_POST_URI, "POST"},   {WSI_TOKEN_HEAD_URI, "HEAD"},
      {WSI_TOKEN_PUT_URI, "PUT"},        {WSI_TOKEN_PATCH_URI, "PATCH"}, {WSI_TOKEN_DELETE_URI, "DELETE"},
      {WSI_TOKEN_OPTIONS_URI, "OPTIONS"}};
  for (const auto& [token, name] : kMethods) {
    if (HasHeader(handle, token)) return name;
  }
  return "GET";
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
  const bool isHttp10 = ReadHeaderText(handle, WSI_TOKEN_HTTP, kNumberBufferSize) == "HTTP/1.0";
  const bool hasContentLength = HasHeader(handle, WSI_TOKEN_HTTP_CONTENT_LENGTH);
  if (hasContentLength && !head.malformed) head.contentLength = ReadContentLength(handle, head.malformed);
  const std::vector<std::string> codings =
      ListedCodings(ReadHeaderText(handle, WSI_TOKEN_HTTP_TRANSFER_ENCODING).value_or(""));
  head.chunked = codings == std::vector<std::string>{"chunked"};
  if (!head.malformed) head.malformed = CheckTransferEncoding(handle, isHttp10, hasContentLength, head.malformedStatus);
  if (!head.malformed) head.malformed = CheckHost(handle, isHttp10);

  HttpRequest& request = head.request;
  head.method = MethodOf(handle);
  request.method = head.method == "POST" ? "POST" : "GET";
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
