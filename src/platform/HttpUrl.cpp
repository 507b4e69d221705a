/*
 * Takes an absolute http or https URL apart from left to right and can put its front part together
 * again. ParseHttpUrl finds the scheme, sets that scheme's port, hands the authority to
 * ReadAuthority, which may overwrite the port, and keeps the rest up to a "#" as the path. A step
 * that fails makes the whole parse return nothing, so a half-filled HttpUrl never reaches the
 * caller.
 */
#include "platform/HttpUrl.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>

#include "platform/DottedQuad.h"

namespace {

constexpr auto kNotFound = std::string_view::npos;

int DefaultPort(std::string_view scheme) { return scheme == "https" ? 443 : 80; }

bool EqualsIgnoringCase(std::string_view text, std::string_view lowerCase) {
  // Only `text` is lowered, so the second argument must already be in lower case.
  return std::ranges::equal(text, lowerCase, {}, [](unsigned char letter) { return std::tolower(letter); });
}

bool IsHostByte(unsigned char byte) { return byte > ' ' && byte != '\\'; }
bool IsPathByte(unsigned char byte) { return byte > ' ' && byte != 0x7F; }

// An empty text keeps the scheme's port.
bool ReadPort(std::string_view text, HttpUrl& url) {
  if (text.empty()) return true;
  uint16_t port = 0;
  // Reading into 16 bits refuses 65536 as out of range, and the check of `end` refuses "80x",
  // where reading stops early.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  url.port = port;
  return error == std::errc() && end == text.data() + text.size() && port != 0;
}

bool ReadAuthority(std::string_view authority, HttpUrl& url) {
  if (authority.find('@') != kNotFound) return false;
  std::string_view afterHost;
  // "[::1]:8080" gives the host "::1" and leaves ":8080"; without the brackets the first colon
  // would end the host.
  if (authority.starts_with('[')) {
    const size_t bracket = authority.find(']');
    if (bracket == kNotFound) return false;
    url.host = authority.substr(1, bracket - 1);
    afterHost = authority.substr(bracket + 1);
  } else {
    url.host = authority.substr(0, authority.find(':'));
    afterHost = authority.substr(url.host.size());
  }
  if (url.host.empty() || !std::ranges::all_of(url.host, IsHostByte)) return false;
  return afterHost.empty() || (afterHost.starts_with(':') && ReadPort(afterHost.substr(1), url));
}

}  // namespace

std::string HttpUrl::Origin() const {
  // Only a bracketed host can hold a colon, so a colon tells that the brackets must go back.
  std::string origin = scheme + "://" + (host.find(':') == kNotFound ? host : "[" + host + "]");
  if (port != DefaultPort(scheme)) origin += ":" + std::to_string(port);
  return origin;
}

std::optional<HttpUrl> ParseHttpUrl(std::string_view text) {
  constexpr std::string_view kSeparator = "://";
  const size_t separator = text.find(kSeparator);
  if (separator == kNotFound) return std::nullopt;

  HttpUrl url;
  for (const char* scheme : {"http", "https"}) {
    if (EqualsIgnoringCase(text.substr(0, separator), scheme)) url.scheme = scheme;
  }
  if (url.scheme.empty()) return std::nullopt;
  url.port = DefaultPort(url.scheme);
  text.remove_prefix(separator + kSeparator.size());

  const std::string_view authority = text.substr(0, text.find_first_of("/?#"));
  if (!ReadAuthority(authority, url)) return std::nullopt;
  text.remove_prefix(authority.size());

  if (!text.starts_with('/')) url.path = "/";
  url.path += text.substr(0, text.find('#'));
  if (!std::ranges::all_of(url.path, IsPathByte)) return std::nullopt;
  return url;
}

bool IsLocalHostName(std::string_view host) {
  // The prefix alone would also accept a name such as "127.example.com".
  return EqualsIgnoringCase(host, "localhost") || host == "::1" || (host.starts_with("127.") && ParseDottedQuad(host));
}
