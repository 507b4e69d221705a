#pragma once

#include <optional>
#include <string>
#include <string_view>

// The parts of an absolute http or https URL.
struct HttpUrl {
  std::string scheme;  // In lower case.
  std::string host;    // As written; an IPv6 address without its brackets.
  int port = 0;
  std::string path;  // Begins with "/" and holds the query.

  // "scheme://host", with the port unless it is the scheme's own.
  std::string Origin() const;
};

// Refuses other schemes, user information, and blanks or control characters.
std::optional<HttpUrl> ParseHttpUrl(std::string_view url);

// "localhost", "::1" or 127.x.y.z.
bool IsLocalHostName(std::string_view host);
