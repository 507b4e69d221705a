// The names and addresses of the vendor's update service. Most are settings of the build: see CMakeLists.txt here.
#pragma once

#include <string>
#include <string_view>

// What the service calls this program.
inline constexpr char kUpdateAppId[] = "vornholt-bacnet-sc-hub";

// The folder under which the service publishes this program, whatever system it was built for.
std::string UpdatePlatformPath();

// Empty when the build names no service, which turns the update check and feedback off.
std::string DefaultUpdateBaseUrl();

// A download address may name this domain or one below it.
std::string VendorWebDomain();

std::string SupportEmailAddress();
std::string SalesEmailAddress();

// Twelve hexadecimal digits of the source revision; zeros when it was not known.
std::string BuildCommitId();

std::string WithoutTrailingSlashes(std::string_view url);
std::string UpdateUserAgent(std::string_view version);
std::string VersionJsonUrl(std::string_view baseUrl);
std::string LatestDownloadUrl(std::string_view baseUrl);

// Empty when the base URL is.
std::string FeedbackUrl(std::string_view baseUrl);
