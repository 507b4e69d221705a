/*
 * Composes the texts and URLs that tie this build to its update service, from the build's settings
 * and a base URL that the caller gives. Addresses under the base are joined only after its
 * trailing slashes are gone, so that "base" and "base//" lead to the same place.
 */
#include "hub/update/UpdateService.h"

#include "BuildSettings.h"
#include "platform/OsVersion.h"

namespace {

// An empty base is not refused: the result then starts with a slash, so it cannot be told by an
// empty text.
std::string PlatformFolderUrl(std::string_view baseUrl) {
  return WithoutTrailingSlashes(baseUrl) + "/" + kUpdateAppId + "/" + UpdatePlatformPath();
}

}  // namespace

// This build's own folder at the update service, so that a newer version and its download are never another
// platform's.
std::string UpdatePlatformPath() { return "linux/" + BuildArchitecture(); }

std::string DefaultUpdateBaseUrl() { return WithoutTrailingSlashes(BuildSettings::kUpdateBaseUrl); }

std::string VendorWebDomain() { return BuildSettings::kVendorWebDomain; }

std::string SupportEmailAddress() { return BuildSettings::kSupportEmail; }

std::string SalesEmailAddress() { return BuildSettings::kSalesEmail; }

std::string BuildCommitId() { return BuildSettings::kCommitId; }

std::string WithoutTrailingSlashes(std::string_view url) {
  while (url.ends_with('/')) url.remove_suffix(1);
  return std::string(url);
}

std::string UpdateUserAgent(std::string_view version) {
  return "Vornholt-BACnet-SC-Hub/" + std::string(version) + " (" + UpdatePlatformPath() + ")";
}

std::string VersionJsonUrl(std::string_view baseUrl) { return PlatformFolderUrl(baseUrl) + "/version.json"; }

std::string LatestDownloadUrl(std::string_view baseUrl) { return PlatformFolderUrl(baseUrl) + "/latest"; }

std::string FeedbackUrl(std::string_view baseUrl) {
  // Stripped before the test, so a base of slashes alone counts as empty too.
  const std::string base = WithoutTrailingSlashes(baseUrl);
  return base.empty() ? base : base + "/feedback";
}
