#pragma once

#include <string>
#include <string_view>
#include <vector>

class CommandLine;
struct EffectiveSettings;

/// "wss://<IPv4 address>:<SC port>/". Unless an adapter was chosen, the address is looked up anew on every call.
std::string DefaultHubUri(const EffectiveSettings& settings);

/// The hub URI that the hub's certificate is to cover: --cert-hub-uri, else the default one.
std::string CertificateHubUri(const EffectiveSettings& settings);

/// The options that make a tool, run by hand from any folder, work on this hub's folder and device:
/// "[--config <file>] --sc-cert-dir <folder>", both absolute and quoted for a shell.
std::string HubOptions(const EffectiveSettings& settings);

/// What is wrong with the certificate folder for the hub and its tools, and what to do.
struct CertFolderProblem {
  std::string problem;  ///< empty when the certificate folder is the one that holds the hub's files, or is to
  std::string fix;
  bool named = true;  ///< by the configuration or the command line, rather than the default
  /// No folder, run in the folder of the configuration file, and none beside it: the state before the first request.
  bool firstStart = false;
};

/// A certificate folder that names a part of a CARI tree, or that is not there. A relative folder is found from the
/// folder that the hub or a tool runs in, while a service works in the folder of its configuration file: run from
/// elsewhere, a tool would find no certificates, or make new ones in the wrong place.
CertFolderProblem FindCertFolderProblem(const CommandLine& options, const EffectiveSettings& settings);

/// What is wrong with --cert-hub-uri as the URI that devices will dial, as --ip-address is checked: an IPv4 address
/// that no adapter of this computer has, and a port other than sc-port. Each is a paragraph; none when all is well.
/// `madeRequest`: the request was made now, for this URI, and is to be made again if the URI was not meant.
std::vector<std::string> CertHubUriWarnings(const EffectiveSettings& settings, bool madeRequest);

/// The host of a URL that reaches, from this computer, a server bound to the given address.
std::string StatusPageHost(const std::string& bindAddress);

/// The host of a URI when it is a name; empty when it is an address or there is none.
std::string UriHostName(std::string_view uri);

/// The names by which a browser may address the hub. The list may hold duplicates and empty texts. The fully qualified
/// name is not among them: looking it up may wait for a name server, so it joins the Host check once found.
std::vector<std::string> AllowedHostNames(const EffectiveSettings& settings, const std::string& operationalCertPath);
