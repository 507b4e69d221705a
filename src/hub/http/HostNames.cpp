/*
 * Decides whether the Host of a request belongs to this hub. ParseHost splits off brackets and
 * port and lowers the case, and both host checks judge the name it gives back, so text it cannot
 * split is refused. HostCheck holds its own names in the same lower-case form without a final dot,
 * and picks up a looked-up name at the start of a later IsAllowedHost call.
 */
#include "hub/http/HostNames.h"

#include <algorithm>

#include "common/Ipv4Text.h"
#include "common/Text.h"

namespace CertPortal {
namespace {

constexpr size_t kMaxPortDigits = 5;

bool ConsistsOf(std::string_view text, std::string_view characters) {
  return text.find_first_not_of(characters) == std::string_view::npos;
}

bool IsPortSuffix(std::string_view text) {
  if (!text.starts_with(':')) return false;
  const std::string_view digits = text.substr(1);
  return !digits.empty() && digits.size() <= kMaxPortDigits && ConsistsOf(digits, "0123456789");
}

// Needs the lower case that ParseHost gives: "FE80::1" as written would fail.
bool LooksLikeIpv6(std::string_view name) {
  return name.find(':') != std::string_view::npos && ConsistsOf(name, "0123456789abcdef:.");
}

std::string WithoutRootDot(std::string name) {
  if (name.ends_with('.')) name.pop_back();
  return name;
}

}  // namespace

std::optional<HostName> ParseHost(std::string_view host) {
  const bool bracketed = host.starts_with('[');
  // Without brackets the name ends at the first colon. "hub:8443" gives "hub" and ":8443"; a bare
  // "::1" gives an empty name and a rest that is no port, so it is refused.
  std::string_view name = host.substr(0, host.find(':'));
  std::string_view rest = host.substr(name.size());
  if (bracketed) {
    const size_t closing = host.find(']');
    if (closing == std::string_view::npos) return std::nullopt;
    name = host.substr(1, closing - 1);
    rest = host.substr(closing + 1);
  }
  if (!rest.empty() && !IsPortSuffix(rest)) return std::nullopt;
  return HostName{ToLower(name), bracketed};
}

bool IsLoopbackHost(std::string_view host) {
  const auto parsed = ParseHost(host);
  return parsed && (parsed->name == "localhost" || parsed->name == "::1" || IsLoopbackIpv4(parsed->name));
}

void HostCheck::SetAllowedHosts(const std::vector<std::string>& names) {
  allowedHosts_.clear();
  for (const std::string& name : names) AddName(name);
}

void HostCheck::AddName(const std::string& name) {
  std::string host = WithoutRootDot(ToLower(name));
  if (!host.empty()) allowedHosts_.push_back(std::move(host));
}

bool HostCheck::IsAllowedHost(std::string_view host) {
  if (pendingName_) {
    // Until there is an answer, the request is judged by the names known so far.
    if (const std::optional<HostLookup::Answer> answer = pendingName_->TakeAnswer()) {
      if (!answer->found.empty()) AddName(answer->found.front());
      pendingName_.reset();
    }
  }
  if (host.empty()) return true;  // No browser sends this.
  const auto parsed = ParseHost(host);
  if (!parsed) return false;
  if (parsed->name == "localhost" || IsDottedQuadIpv4(parsed->name)) return true;
  if (parsed->bracketed) return LooksLikeIpv6(parsed->name);
  return std::ranges::find(allowedHosts_, WithoutRootDot(parsed->name)) != allowedHosts_.end();
}

}  // namespace CertPortal
