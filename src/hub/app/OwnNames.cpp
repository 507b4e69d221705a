#include "hub/app/OwnNames.h"

#include <openssl/err.h>
#include <openssl/pem.h>

#include <filesystem>

#include "common/AdapterChoice.h"
#include "common/Ipv4Text.h"
#include "common/OpenSslHandles.h"
#include "common/Text.h"
#include "hub/app/CommandLine.h"
#include "hub/app/EffectiveSettings.h"
#include "hub/certs/CertLayout.h"
#include "hub/certs/CertificateNames.h"
#include "platform/FileReading.h"
#include "platform/Files.h"

namespace {

/// Adds the DNS names, other than wildcards, in the subjectAltName of a PEM file's first certificate.
void AddCertificateNames(const std::string& path, std::vector<std::string>& names) {
  const std::string pem = ReadWholeFile(path);
  if (pem.empty()) return;
  const OpenSsl::X509Ptr certificate(
      PEM_read_bio_X509(OpenSsl::ReadingBio(pem).get(), nullptr, OpenSsl::RefusePassword, nullptr));
  ERR_clear_error();
  if (!certificate) return;

  for (std::string& name : NamesOf(certificate.get()).dnsNames) {
    if (name.find('*') == std::string::npos) names.push_back(std::move(name));
  }
}

bool IsIpv6Address(const std::string& bindAddress) { return bindAddress.find(':') != std::string::npos; }

}  // namespace

std::string DefaultHubUri(const EffectiveSettings& settings) {
  IPv4Address address{127, 0, 0, 1};
  if (settings.chosenAdapter) {
    address = settings.chosenAdapter->address;
  } else {
    IPv4Address mask;
    QVRExampleHelper::GetLocalIPv4Address(address, mask);
  }
  return Format("wss://%s:%u/", FormatIPv4Address(address).c_str(), settings.scPort);
}

std::string CertificateHubUri(const EffectiveSettings& settings) {
  return settings.certHubUri.empty() ? DefaultHubUri(settings) : settings.certHubUri;
}

std::string HubOptions(const EffectiveSettings& settings) {
  // The folder is named too, and absolutely: a relative sc-cert-dir is found from the folder a tool runs in.
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::absolute(settings.certDir, error);
  const std::string folderOption =
      "--sc-cert-dir " + ShellWord(error ? settings.certDir : folder.lexically_normal().string());
  return settings.configPath.empty() ? folderOption : "--config " + ShellWord(settings.configPath) + " " + folderOption;
}

CertFolderProblem FindCertFolderProblem(const CommandLine& options, const EffectiveSettings& settings) {
  if (const CertLayout::HubCertPaths paths = CertLayout::Detect(settings.certDir, settings.deviceInstance);
      !paths.wrongFolder.empty()) {
    return {.problem = paths.wrongFolder, .fix = "Then run this again."};
  }
  if (IsFolder(settings.certDir)) return {};
  std::error_code error;
  const std::string here = std::filesystem::current_path(error).string();
  CertFolderProblem missing{.problem = Format("the certificate folder \"%s\" does not exist", settings.certDir.c_str()),
                            .fix = {}};
  if (!std::filesystem::path(settings.certDir).is_absolute() && !error) missing.problem += " in " + here;
  if (settings.configPath.empty()) {
    missing.problem += ", and no --config file was given";
    missing.fix = "Give --config with the hub's configuration file, or --sc-cert-dir with its certificate folder.";
    missing.named = !options.OptionValues("--sc-cert-dir").empty();
    return missing;
  }
  const std::string configFolder = std::filesystem::path(settings.configPath).parent_path().string();
  missing.problem += "; the configuration file is " + settings.configPath;
  if (IsFolder((std::filesystem::path(configFolder) / settings.certDir).string())) {
    missing.problem += Format(", and beside it \"%s\" is there", settings.certDir.c_str());
  }
  // Already there, the folder is missing where the service would look too.
  if (std::error_code unknown; std::filesystem::equivalent(configFolder, here, unknown)) {
    missing.fix = "Give --sc-cert-dir with the hub's certificate folder, or set sc-cert-dir in the configuration file.";
    return missing;
  }
  missing.fix = "Run it in the folder of the configuration file, where the service works (cd " +
                ShellWord(configFolder) + " first), or give --sc-cert-dir with the hub's certificate folder.";
  return missing;
}

std::string StatusPageHost(const std::string& bindAddress) {
  if (bindAddress.empty() || bindAddress == "0.0.0.0" || bindAddress == "::") return "127.0.0.1";
  return IsIpv6Address(bindAddress) ? "[" + bindAddress + "]" : bindAddress;
}

std::string UriHostName(std::string_view uri) {
  constexpr std::string_view kSchemeEnd = "://";
  const size_t schemeEnd = uri.find(kSchemeEnd);
  if (schemeEnd == std::string_view::npos) return {};

  uri.remove_prefix(schemeEnd + kSchemeEnd.size());
  const std::string_view host = uri.substr(0, uri.find_first_of(":/?#"));
  return host.starts_with('[') || IsDottedQuadIpv4(host) ? std::string() : std::string(host);
}

std::vector<std::string> AllowedHostNames(const EffectiveSettings& settings, const std::string& operationalCertPath) {
  std::vector<std::string> names{ComputerHostName()};
  if (!IsDottedQuadIpv4(settings.httpBind) && !IsIpv6Address(settings.httpBind)) names.push_back(settings.httpBind);
  names.push_back(UriHostName(settings.certHubUri));
  AddCertificateNames(operationalCertPath, names);
  AddCertificateNames(settings.httpTlsCert, names);
  return names;
}
