/*
 * Works out under which URIs and host names this hub is known, which options make a tool work on
 * it, and what is wrong with its certificate folder or the URI meant for its certificate. No
 * function here keeps state: each starts from the settings it is given and asks the disk or the
 * network adapters anew. DefaultHubUri is the base of the URI functions, as CertificateHubUri
 * falls back to it and CertHubUriWarnings compares the operator's URI with it. Problems are
 * returned as text rather than printed, so the caller decides whether they end the run.
 */
#include "hub/app/OwnNames.h"

#include <openssl/err.h>
#include <openssl/pem.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "common/AdapterChoice.h"
#include "common/Ipv4Text.h"
#include "common/OpenSslHandles.h"
#include "common/Text.h"
#include "hub/app/CommandLine.h"
#include "hub/app/EffectiveSettings.h"
#include "hub/certs/CertLayout.h"
#include "hub/certs/CertificateNames.h"
#include "hub/certs/Messages.h"
#include "hub/sc_transport/WssUri.h"
#include "platform/DottedQuad.h"
#include "platform/FileReading.h"
#include "platform/Files.h"

namespace {

/// Adds the DNS names, other than wildcards, in the subjectAltName of a PEM file's first certificate.
void AddCertificateNames(const std::string& path, std::vector<std::string>& names) {
  // A path that leads to no readable certificate is no error here: the list then just gains no
  // names.
  const std::string pem = ReadWholeFile(path);
  if (pem.empty()) return;
  // Passing a password callback keeps OpenSSL from its default one, which would ask on the
  // terminal if the PEM block were encrypted.
  const OpenSsl::X509Ptr certificate(
      PEM_read_bio_X509(OpenSsl::ReadingBio(pem).get(), nullptr, OpenSsl::RefusePassword, nullptr));
  // A failed parse leaves entries in this thread's OpenSSL error queue, where a later, unrelated
  // TLS call could take them for its own.
  ERR_clear_error();
  if (!certificate) return;

  for (std::string& name : NamesOf(certificate.get()).dnsNames) {
    // A wildcard names no single host: of "*.site.example" and "hub.site.example", only the second
    // is added.
    if (name.find('*') == std::string::npos) names.push_back(std::move(name));
  }
}

// This tells IPv6 from the other forms and does not validate: neither a host name nor a dotted
// IPv4 address can hold a colon.
bool IsIpv6Address(const std::string& bindAddress) { return bindAddress.find(':') != std::string::npos; }

// A URI without a port, which the request takes, is dialled on wss's own port, 443.
std::optional<WssUri> DialledUri(const std::string& text) {
  if (std::optional<WssUri> uri = ParseWssUri(text)) return uri;
  constexpr std::string_view kScheme = "wss://";
  if (!text.starts_with(kScheme)) return std::nullopt;
  // Without a path there is no slash, find gives npos, and the minimum makes the authority run to
  // the end of the text.
  const size_t authorityEnd = std::min(text.find('/', kScheme.size()), text.size());
  const std::string_view authority = std::string_view(text).substr(kScheme.size(), authorityEnd - kScheme.size());
  const size_t colon = authority.rfind(':');
  const size_t bracket = authority.rfind(']');
  // A colon after the last bracket, or with no bracket at all, means that a port was written and
  // the first parse refused the URI for it or for something else, so no second port is added. In
  // "[fd00::5]" the last colon lies before the bracket and belongs to the address.
  if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) return std::nullopt;
  return ParseWssUri(text.substr(0, authorityEnd) + ":443" + text.substr(authorityEnd));
}

}  // namespace

std::string DefaultHubUri(const EffectiveSettings& settings) {
  // Loopback is what the URI names if the lookup below leaves the address as it is.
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
  // Run in /srv/hub, "./certs" becomes "/srv/hub/certs". The normalising works on the text alone
  // and resolves no symbolic links.
  const std::filesystem::path folder = std::filesystem::absolute(settings.certDir, error);
  // If the absolute path cannot be found, the folder goes in as the settings hold it, so the
  // option is still there.
  const std::string folderOption =
      "--sc-cert-dir " + ShellWord(error ? settings.certDir : folder.lexically_normal().string());
  // configPath is not made absolute here, so the options work from any folder only if the settings
  // already hold an absolute path.
  return settings.configPath.empty() ? folderOption : "--config " + ShellWord(settings.configPath) + " " + folderOption;
}

CertFolderProblem FindCertFolderProblem(const CommandLine& options, const EffectiveSettings& settings) {
  // This comes before the test for existence, as a folder inside a CARI tree can exist and would
  // pass that test.
  if (const CertLayout::HubCertPaths paths = CertLayout::Detect(settings.certDir, settings.deviceInstance);
      !paths.wrongFolder.empty()) {
    return {.problem = paths.wrongFolder, .fix = "Then run this again."};
  }
  if (IsFolder(settings.certDir)) return {};
  std::error_code error;
  const std::string here = std::filesystem::current_path(error).string();
  CertFolderProblem missing{.problem = Format("the certificate folder \"%s\" does not exist", settings.certDir.c_str()),
                            .fix = {}};
  // Where the tool was run matters only for a relative folder, and is left out when the current
  // folder cannot be found.
  if (!std::filesystem::path(settings.certDir).is_absolute() && !error) missing.problem += " in " + here;
  if (settings.configPath.empty()) {
    missing.problem += ", and no --config file was given";
    missing.fix = "Give --config with the hub's configuration file, or --sc-cert-dir with its certificate folder.";
    // Only the command line can have named the folder here, as there is no configuration file.
    // PrintInspection relies on this to describe a file without complaining about a default folder
    // that is not there.
    missing.named = !options.OptionValues("--sc-cert-dir").empty();
    return missing;
  }
  const std::string configFolder = std::filesystem::path(settings.configPath).parent_path().string();
  missing.problem += "; the configuration file is " + settings.configPath;
  // With /etc/hub/hub.conf and "certs", this looks for /etc/hub/certs. An absolute certDir
  // replaces the left side of the join, so the same missing folder is looked for again.
  const bool besideConfig = IsFolder((std::filesystem::path(configFolder) / settings.certDir).string());
  if (besideConfig) missing.problem += Format(", and beside it \"%s\" is there", settings.certDir.c_str());
  // Already there, the folder is missing where the service would look too.
  if (std::error_code unknown; std::filesystem::equivalent(configFolder, here, unknown)) {
    missing.fix = "Give --sc-cert-dir with the hub's certificate folder, or set sc-cert-dir in the configuration file.";
    // The other returns leave this false: without a configuration file, or away from its folder,
    // the missing folder may just mean that the tool was started in the wrong place.
    missing.firstStart = !besideConfig;
    return missing;
  }
  missing.fix = "Run it in the folder of the configuration file, where the service works (cd " +
                ShellWord(configFolder) + " first), or give --sc-cert-dir with the hub's certificate folder.";
  return missing;
}

std::vector<std::string> CertHubUriWarnings(const EffectiveSettings& settings, bool madeRequest) {
  const std::optional<WssUri> uri = DialledUri(settings.certHubUri);
  if (!uri) return {};  // the request's own check refuses it
  std::vector<std::string> warnings;
  // A host name gives no address here, which skips both address checks below and leaves only the
  // one of the port.
  const std::optional<IPv4Address> address = ParseDottedQuad(uri->host);
  const std::vector<NetworkAdapter> adapters = ListIPv4Adapters();
  const bool own = address && ((*address)[0] == 127 || std::ranges::any_of(adapters, [&](const NetworkAdapter& each) {
                                 return each.address == *address;
                               }));
  if (address && !own) {
    NetworkAdapter unused;
    std::string listed;
    // Called for the text in `listed` only: the search above has already shown that no adapter has
    // this address.
    SelectAdapter(adapters, uri->host, unused, listed);
    std::string text = "--cert-hub-uri " + settings.certHubUri + ": " + listed + "\nDevices that dial " + uri->host +
                       " reach this hub only where that address leads here, through a NAT or a forward.";
    if (madeRequest) {
      // The key is new and in use nowhere, so it may go.
      const CertLayout::HubCertPaths paths = CertLayout::Detect(settings.certDir, settings.deviceInstance);
      const std::string dialled = adapters.empty() ? "<address>" : FormatIPv4Address(adapters.front().address);
      // The paths are absolute and quoted for a shell, so the commands can be pasted in any
      // folder. Key and request are removed together, as the request is bound to its key.
      text += " The request asks for " + uri->host + ". If devices are to dial an address above instead, make the " +
              "key and the request again: rm " + ShellWord(AbsolutePath(paths.key)) + " " +
              ShellWord(AbsolutePath(paths.csr)) + ", then run Vornholt-BACnet-SC-Hub " +
              ToolArguments(HubOptions(settings), "--generate-csr") + " --cert-hub-uri " +
              Format("wss://%s:%u/", dialled.c_str(), settings.scPort) + ".";
    }
    warnings.push_back(std::move(text));
  }
  // An address of another adapter: devices are told the one that the hub names, which the request leaves out.
  const std::string told = DefaultHubUri(settings);
  if (address && own && (*address)[0] != 127 && !told.starts_with("wss://" + uri->host + ":")) {
    warnings.push_back(Format(
        "--cert-hub-uri %s names an address of this computer, but the hub tells devices to dial %s (%s), which this "
        "request does not name. Set ip-address = %s in the hub's config file (or --ip-address %s), and the hub tells "
        "them the address of this request.",
        settings.certHubUri.c_str(), told.c_str(),
        settings.chosenAdapter ? "the address of ip-address" : "the first network adapter's, as ip-address is not set",
        uri->host.c_str(), uri->host.c_str()));
  }
  if (uri->port != settings.scPort) {
    const std::string named = ParseWssUri(settings.certHubUri) ? Format("names port %u", uri->port)
                                                               : std::string("names no port, so devices dial 443");
    warnings.push_back(Format(
        "--cert-hub-uri %s %s, but the hub listens on sc-port %u, so devices that dial it reach the hub only through "
        "a forward from port %u. Set sc-port = %u in the hub's config file (or --sc-port %u), or give devices the "
        "port %u. The port is not in the certificate: the request needs no change for it.",
        settings.certHubUri.c_str(), named.c_str(), settings.scPort, uri->port, uri->port, uri->port, settings.scPort));
  }
  return warnings;
}

std::string StatusPageHost(const std::string& bindAddress) {
  // These values mean "listen on every address" and are no destination to dial, so the page is
  // reached through loopback.
  if (bindAddress.empty() || bindAddress == "0.0.0.0" || bindAddress == "::") return "127.0.0.1";
  // A URL needs the brackets, or the colons of the address would be taken for the start of a port:
  // "fd00::5" becomes "[fd00::5]".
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
  // An empty httpBind passes both tests and is added as an empty text, as is the result of
  // UriHostName when certHubUri holds an address. Whoever uses the list must skip such entries.
  if (!IsDottedQuadIpv4(settings.httpBind) && !IsIpv6Address(settings.httpBind)) names.push_back(settings.httpBind);
  names.push_back(UriHostName(settings.certHubUri));
  AddCertificateNames(operationalCertPath, names);
  AddCertificateNames(settings.httpTlsCert, names);
  return names;
}
