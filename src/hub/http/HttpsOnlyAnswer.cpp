#include "hub/http/HttpsOnlyAnswer.h"

#include <algorithm>
#include <cctype>

#include "common/Text.h"

namespace QVRSc {
namespace {

constexpr size_t kLongestHostName = 255;  // RFC 1035, section 2.3.4

// The host of a Host field (RFC 9110, section 7.2) without its port; empty for anything but a name, an IPv4 address
// or a bracketed IPv6 address, which the answer could not show as the client gave it.
std::string_view HostWithoutPort(std::string_view field) {
  std::string_view host = field;
  if (host.starts_with('[')) {
    const size_t close = host.find(']');
    if (close == std::string_view::npos) return {};
    host = host.substr(0, close + 1);
    const bool addressOnly = std::ranges::all_of(
        host.substr(1, host.size() - 2), [](unsigned char c) { return std::isxdigit(c) || c == ':' || c == '.'; });
    return addressOnly && host.size() > 2 ? host : std::string_view();
  }
  host = host.substr(0, host.find(':'));
  const bool nameOnly =
      std::ranges::all_of(host, [](unsigned char c) { return std::isalnum(c) || c == '.' || c == '-'; });
  return nameOnly && host.size() <= kLongestHostName ? host : std::string_view();
}

// The value of the Host field in what has come of the head, or empty.
std::string HostField(std::string_view headRest) {
  const std::string lower = ToLower(headRest);
  for (size_t line = lower.find('\n'); line != std::string::npos; line = lower.find('\n', line + 1)) {
    if (std::string_view(lower).substr(line + 1).starts_with("host:")) {
      std::string_view value = headRest.substr(line + 1 + 5);
      value = value.substr(0, value.find_first_of("\r\n"));
      return TrimSpaces(value);
    }
  }
  return {};
}

}  // namespace

std::string HttpsOnlyAnswer(std::string_view headRest, uint16_t port,
                            const std::function<bool(const std::string& host)>& namesThisHub) {
  const std::string field = HostField(headRest);
  // A link to a name that is not the hub's would send the browser elsewhere, as a rebound name would.
  const bool linkable = !namesThisHub || namesThisHub(field);
  const std::string_view host = linkable ? HostWithoutPort(field) : std::string_view();
  const std::string url = Format("https://%s:%u/", host.empty() ? "<the hub's address>" : std::string(host).c_str(),
                                 static_cast<unsigned>(port));
  const std::string link = host.empty() ? "https://&lt;the hub's address&gt;:" + std::to_string(port) + "/"
                                        : Format("<a href=\"%s\">%s</a>", url.c_str(), url.c_str());
  const std::string body = Format(
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>Open the hub's page with "
      "https://</title></head>\n<body><p>This hub serves its web page over HTTPS only (http-tls is on). Open %s, not "
      "http://.</p></body></html>\n",
      link.c_str());
  return Format(
             "HTTP/1.1 400 Bad Request\r\ncontent-type: text/html; charset=utf-8\r\ncontent-length: %zu\r\n"
             "content-security-policy: default-src 'none'\r\nx-content-type-options: nosniff\r\n"
             "cache-control: no-store\r\nconnection: close\r\n\r\n",
             body.size()) +
         body;
}

}  // namespace QVRSc
