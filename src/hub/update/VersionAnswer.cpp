/*
 * Turns the update service's JSON answer into fields of an UpdateStatus, checking the form of each
 * text it takes over. An unusable version fails the whole answer, whereas a bad file name or
 * digest becomes empty and an unacceptable URL is replaced. ChooseDownloadUrl tests the URL's
 * characters first, then whether it lies below the base or on an allowed host.
 */
#include "hub/update/VersionAnswer.h"

#include <algorithm>

#include "common/Text.h"
#include "hub/update/JsonReader.h"
#include "hub/update/SemVer.h"
#include "hub/update/UpdateService.h"

namespace {

constexpr size_t kMaxVersionBytes = 40;
constexpr size_t kMaxFileNameBytes = 200;
constexpr size_t kMaxUrlBytes = 512;
constexpr size_t kSha256HexDigits = 64;
constexpr size_t kMaxPortDigits = 5;
constexpr auto kNotFound = std::string_view::npos;

// Empty text passes, so callers that need something there must test for it themselves.
bool HoldsOnly(std::string_view text, std::string_view allowed) { return text.find_first_not_of(allowed) == kNotFound; }

// Nothing that could end an attribute or a word where the text is shown.
bool IsPlainUrlText(std::string_view text) {
  return text.size() <= kMaxUrlBytes && text.find_first_of("\"'<>\\`") == kNotFound &&
         std::ranges::all_of(text, [](unsigned char byte) { return byte > ' ' && byte <= '~'; });
}

// In lower case. Empty unless the URL gives a plain host name: user information and IPv6 addresses do not pass.
std::string UrlHostName(std::string_view url) {
  constexpr std::string_view kSeparator = "://";
  const size_t separator = url.find(kSeparator);
  if (separator == kNotFound) return {};
  url.remove_prefix(separator + kSeparator.size());
  std::string_view host = url.substr(0, url.find_first_of("/?#"));

  // The first colon must start a port of one to five digits. "user:pw@host" and "[::1]" fail here,
  // and "user@host" fails below on its "@".
  if (const size_t colon = host.find(':'); colon != kNotFound) {
    const std::string_view port = host.substr(colon + 1);
    if (port.empty() || port.size() > kMaxPortDigits || !HoldsOnly(port, "0123456789")) return {};
    host = host.substr(0, colon);
  }
  if (host.ends_with('.')) host.remove_suffix(1);
  const std::string name = ToLower(host);
  return HoldsOnly(name, "abcdefghijklmnopqrstuvwxyz0123456789-.") ? name : std::string();
}

bool IsAllowedDownloadUrl(std::string_view url, std::string_view baseUrl) {
  const std::string host = UrlHostName(url);
  // Without the test for an empty host, a URL with none would match an unset vendor domain or
  // base.
  if (!url.starts_with("https://") || host.empty()) return false;
  const std::string domain = VendorWebDomain();
  // The dot keeps the match to whole labels: for the domain "a.b", "x.a.b" passes and "xa.b" does
  // not.
  const bool isSubdomain = !domain.empty() && host.size() > domain.size() + 1 && host.ends_with("." + domain);
  return host == domain || isSubdomain || host == UrlHostName(baseUrl);
}

std::string ChooseDownloadUrl(const std::string& published, std::string_view baseUrl) {
  const std::string base = WithoutTrailingSlashes(baseUrl);
  // The added slash keeps a base ending in "/up" from matching "/up2/file". An address below the
  // base needs no https.
  const bool isBelowBase = !base.empty() && published.starts_with(base + "/");
  if (IsPlainUrlText(published) && (isBelowBase || IsAllowedDownloadUrl(published, base))) return published;
  return LatestDownloadUrl(base);
}

}  // namespace

bool ParseVersionAnswer(std::string_view body, std::string_view baseUrl, UpdateStatus& status, std::string& error) {
  std::optional<JsonMembers> members = ParseJsonObject(body);
  if (!members) {
    error = "the update service's answer is not a JSON object";
    return false;
  }
  const std::string& version = (*members)["version"];
  if (version.size() > kMaxVersionBytes || !ParseSemVer(version)) {
    error = "the update service's answer has no usable version number";
    return false;
  }

  const std::string& file = (*members)["file"];
  const std::string& digest = (*members)["sha256"];
  // Until here only `error` has been written, so a refused answer leaves the other fields as they
  // were.
  status.latestVersion = version;
  status.fileName = file.size() <= kMaxFileNameBytes && IsPlainUrlText(file) ? file : "";
  status.sha256 = digest.size() == kSha256HexDigits && HoldsOnly(digest, "0123456789abcdefABCDEF") ? digest : "";
  status.downloadUrl = ChooseDownloadUrl((*members)["url"], baseUrl);
  return true;
}
