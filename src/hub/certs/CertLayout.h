#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Which files the certificate folder holds and under which names. Nothing here changes the folder.
namespace CertLayout {

// The root of a CARI tree (ANSI/ASHRAE 135-2024 Annex AA.2), and the empty folder that marks a port as a hub's.
inline constexpr char kCariRoot[] = "cert1";
inline constexpr char kHubMarker[] = "hub";

enum class LayoutKind { cari, flat, legacy };

// The path of every certificate file, with "/" as the only separator.
struct HubCertPaths {
  LayoutKind kind = LayoutKind::cari;
  std::string folder;
  std::string portFolder;       // "cert1/device-<n>/port-<id>", relative to `folder`; empty in the older layouts
  uint32_t deviceInstance = 0;  // the n of `portFolder`, which need not be this device's instance
  std::string note;             // a warning about the choice of port folder
  // Why the folder looks like a part of a CARI tree, rather than the folder that holds cert1/; empty when it does not.
  // The hub and its tools would find no certificates there, and a new key would be made beside the tree.
  std::string wrongFolder;
  std::string opr;
  std::string csr;
  std::string issuer1;
  std::string issuer2;
  std::string key;
  std::string pendingKey;
  std::string caCert;
  std::string caKey;
  std::string trustedIssuers;
  std::string issuerCrl;
  std::string certificatesTxt;
  std::string commitJournal;
  std::string commitLock;  // the folder itself, locked by whoever writes into it, so that no two changes interleave
  std::string hubLock;     // held by the hub that runs on the folder
  std::string readme;
  std::string clients;
};

// Works out the layout of a folder. One that is missing, empty or unreadable gets the paths of a new CARI tree.
HubCertPaths Detect(const std::string& folder, uint32_t deviceInstance);

// The paths of a new CARI tree.
HubCertPaths DefaultCariPaths(const std::string& folder, uint32_t deviceInstance);

// The instance that "device-<n>" names.
std::optional<uint32_t> ParseDeviceFolderName(std::string_view name);

const char* KindName(const HubCertPaths& paths);
// The folder's readme.txt. `hubOptions` are those that make a tool work on this folder (ToolArguments).
std::string ReadmeText(std::string_view hubOptions);

// The path with every "\" turned into "/".
// A text that changes whenever one of the hub's own certificate files does: the files a check of them reads.
std::string HubFileStamps(const HubCertPaths& paths);

// A digest of what TLS reads of the folder: the hub's certificate, its key and the two issuers. Equal digests are the
// same files, whatever their stamps.
std::string TlsFilesDigest(const HubCertPaths& paths);

std::string GenericPath(std::string path);
std::string JoinPath(const std::string& folder, std::string_view relativeName);

// A path for messages: relative to `base` when it lies inside it, else as given.
std::string DisplayPath(const std::string& base, const std::string& path);

}  // namespace CertLayout
