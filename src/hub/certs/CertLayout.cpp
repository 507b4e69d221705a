/*
 * Works out where a hub's certificates, keys and lock files lie in a folder, by looking at what is
 * there. Detect tries the cert1/ tree first, then the flat or legacy names, and falls back to the
 * paths of a new tree, with a hint when the folder itself looks like part of one. The result is a
 * filled HubCertPaths; nothing is written to the disk. TlsFilesDigest and HubFileStamps take such
 * paths and condense the files' state into strings that can be compared.
 */
#include "hub/certs/CertLayout.h"

#include <openssl/evp.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "common/Text.h"
#include "hub/certs/Messages.h"
#include "platform/FileReading.h"
#include "platform/Files.h"

namespace CertLayout {
namespace {

constexpr std::string_view kDevicePrefix = "device-";
constexpr size_t kMaxInstanceDigits = 7;
// Instance 4194303 is left out, as BACnet reserves it for an unspecified instance.
constexpr uint32_t kMaxDeviceInstance = 4194302;

// %1$s: the options that make a tool work on this folder and this hub's device (ToolArguments).
constexpr char kReadme[] = R"(BACnet/SC certificates for the Vornholt BACnet SC Hub
=====================================================

This folder uses the CARI layout (ANSI/ASHRAE 135-2024 Annex AA.2):

  cert1/device-<n>/port-2/key-hub.pem   the hub's private key - KEEP PRIVATE
  cert1/device-<n>/port-2/csr-hub.pem   the hub's certificate signing request
  cert1/device-<n>/port-2/opr-hub.pem   the hub's certificate, signed by your CA
  cert1/device-<n>/port-2/hub/          marks this port as a hub
  cert1/issuer/iss-1.pem, iss-2.pem     your CA's issuer certificate(s); from a
                                        response with one issuer, iss-2.pem holds
                                        the same certificate as iss-1.pem
  hub-cari-request.zip                  the request to send to your CA, packed
                                        from csr-hub.pem by --generate-csr: run
                                        it again after putting another key back

The hub never signs certificates. To get the hub's certificate:

  1. Make the key and the request (a second run keeps the ones there):
       Vornholt-BACnet-SC-Hub %1$s
  2. Send hub-cari-request.zip to the Certificate Authority (CA) that signs
     your devices' certificates: any CA that signs a certificate signing
     request. For one made with openssl, see the hub's manual,
     "A CA of your own, made with openssl" (in section 3).
  3. Install the CA's response zip, in one of two ways:
     - on the hub's web page (Hub certificate, step 4), which needs no
       restart: the running hub takes the certificate up at once;
     - or with
         Vornholt-BACnet-SC-Hub %2$s <the CA's response zip>
       and then restart the hub.

Devices get their certificates from the same CA.
)";

// A file's name in each of the two older layouts.
struct OlderNames {
  const char* flat;
  const char* legacy;
};

constexpr OlderNames kCertificateNames{"operational-certificate.pem", "hub.crt"};
constexpr OlderNames kRequestNames{"certificate-signing-request.pem", "hub.csr"};
constexpr OlderNames kKeyNames{"private-key.pem", "hub.key"};
constexpr OlderNames kIssuerNames{"issuer-certificate.pem", "ca.crt"};
constexpr OlderNames kIssuerKeyNames{"issuer-private-key.pem", "ca.key"};

// A path relative to the certificate folder, such as cert1/device-5/port-2, and the instance read
// from its device folder's name.
struct HubPortFolder {
  std::string relativePath;
  uint32_t deviceInstance = 0;
};

void SetFolderPaths(HubCertPaths& paths, const std::string& folder) {
  paths.folder = GenericPath(folder);
  paths.trustedIssuers = JoinPath(folder, "trusted-issuers.pem");
  paths.issuerCrl = JoinPath(folder, "issuer-crl.pem");
  paths.certificatesTxt = JoinPath(folder, "certificates.txt");
  paths.commitJournal = JoinPath(folder, "certificate-commit.journal");
  paths.commitLock = paths.folder;
  paths.hubLock = JoinPath(folder, "hub-running.lock");
  paths.readme = JoinPath(folder, "readme.txt");
  paths.clients = JoinPath(folder, "clients");
}

// Serves both a detected port and a default one. The issuers are common to the whole tree, while
// the pending key lies at the top of the folder, outside the port folder.
void SetCariPortPaths(HubCertPaths& paths, const std::string& folder, const HubPortFolder& port) {
  SetFolderPaths(paths, folder);
  paths.kind = LayoutKind::cari;
  paths.portFolder = port.relativePath;
  paths.deviceInstance = port.deviceInstance;
  paths.opr = JoinPath(folder, port.relativePath + "/opr-hub.pem");
  paths.csr = JoinPath(folder, port.relativePath + "/csr-hub.pem");
  paths.key = JoinPath(folder, port.relativePath + "/key-hub.pem");
  paths.issuer1 = JoinPath(folder, "cert1/issuer/iss-1.pem");
  paths.issuer2 = JoinPath(folder, "cert1/issuer/iss-2.pem");
  paths.pendingKey = JoinPath(folder, "key-hub-pending.pem");
  paths.caCert = JoinPath(folder, "ca/ca-cert.pem");
  paths.caKey = JoinPath(folder, "ca/ca-key.pem");
}

// Paths are kept relative to the certificate folder in the result and joined with it for each look
// at the disk. A port counts only when its name starts with "port-" and it holds the hub marker
// folder, so ports that are not a hub's are passed over. The order is that of ListSubfolders.
std::vector<HubPortFolder> FindHubPortFolders(const std::string& folder) {
  std::vector<HubPortFolder> found;
  for (const std::string& device : ListSubfolders(JoinPath(folder, kCariRoot))) {
    const std::optional<uint32_t> instance = ParseDeviceFolderName(device);
    if (!instance) continue;
    const std::string deviceFolder = JoinPath(kCariRoot, device);
    for (const std::string& port : ListSubfolders(JoinPath(folder, deviceFolder))) {
      const std::string portFolder = JoinPath(deviceFolder, port);
      if (port.starts_with("port-") && IsFolder(JoinPath(folder, JoinPath(portFolder, kHubMarker)))) {
        found.push_back({portFolder, *instance});
      }
    }
  }
  return found;
}

// Empty when one folder was found and it is for this device. If both remarks apply, they are
// joined by "; ".
std::string ChoiceNote(const HubPortFolder& chosen, size_t choices, uint32_t deviceInstance) {
  std::string note;
  if (chosen.deviceInstance != deviceInstance) {
    note = Format(
        "the certificate folder %s is for device instance %u, but this device is %u; using it anyway (rename the "
        "folder to device-%u to match)",
        chosen.relativePath.c_str(), chosen.deviceInstance, deviceInstance, deviceInstance);
  }
  if (choices > 1) {
    if (!note.empty()) note += "; ";
    note += Format("%zu hub port folders found under cert1/, using %s", choices, chosen.relativePath.c_str());
  }
  return note;
}

HubCertPaths DetectInCariTree(const std::string& folder, uint32_t deviceInstance) {
  const std::vector<HubPortFolder> ports = FindHubPortFolders(folder);
  if (ports.empty()) return DefaultCariPaths(folder, deviceInstance);

  const HubPortFolder* chosen = &ports.front();
  // A folder made for this device wins over the first one found; if several are for it, the last
  // one wins. With folders for 7 and 12, instance 12 takes the second; instance 9 takes the first,
  // and the note says so.
  for (const HubPortFolder& port : ports) {
    if (port.deviceInstance == deviceInstance) chosen = &port;
  }
  HubCertPaths paths;
  SetCariPortPaths(paths, folder, *chosen);
  paths.note = ChoiceNote(*chosen, ports.size(), deviceInstance);
  return paths;
}

// One flat name decides at once, while a legacy name is only remembered until the three pairs have
// been looked at, so flat wins in a mixed folder: hub.crt beside private-key.pem gives flat. A
// request or an issuer key alone is not taken for a layout.
std::optional<LayoutKind> FindOlderLayout(const std::string& folder) {
  std::optional<LayoutKind> kind;
  for (const OlderNames& names : {kCertificateNames, kKeyNames, kIssuerNames}) {
    if (PathExists(JoinPath(folder, names.flat))) return LayoutKind::flat;
    if (PathExists(JoinPath(folder, names.legacy))) kind = LayoutKind::legacy;
  }
  return kind;
}

// Decided file by file, so a folder may mix the two sets of names. A file that is missing has the name of the folder's
// layout, so that what is said to be missing is what the folder lacks ("ca.crt" beside "hub.crt").
std::string PreferredName(const std::string& folder, const OlderNames& names, LayoutKind kind) {
  const std::string flat = JoinPath(folder, names.flat);
  const std::string legacy = JoinPath(folder, names.legacy);
  if (PathExists(flat)) return flat;
  return PathExists(legacy) || kind == LayoutKind::legacy ? legacy : flat;
}

HubCertPaths OlderPaths(const std::string& folder, LayoutKind kind) {
  HubCertPaths paths;
  SetFolderPaths(paths, folder);
  paths.kind = kind;
  paths.opr = PreferredName(folder, kCertificateNames, kind);
  paths.csr = PreferredName(folder, kRequestNames, kind);
  paths.key = PreferredName(folder, kKeyNames, kind);
  paths.issuer1 = PreferredName(folder, kIssuerNames, kind);
  paths.issuer2 = JoinPath(folder, "issuer-certificate-2.pem");
  paths.pendingKey = JoinPath(folder, "private-key-pending.pem");
  // In these layouts the hub's issuer and the CA's certificate are the same file, so issuer1 must
  // be set first.
  paths.caCert = paths.issuer1;
  paths.caKey = PreferredName(folder, kIssuerKeyNames, kind);
  return paths;
}

// A folder named for the tree's own cert1/ or for its hub port folder, by a setting one level or three too deep.
std::string WrongFolderText(const std::string& folder) {
  // A device folder counts only with a port folder inside, so an empty folder named device-5
  // raises no hint.
  const auto holdsPorts = [&](const std::string& name) {
    return ParseDeviceFolderName(name) && std::ranges::any_of(ListSubfolders(JoinPath(folder, name)),
                                                              [](auto& port) { return port.starts_with("port-"); });
  };
  const bool isRoot =
      PathExists(JoinPath(folder, "issuer/iss-1.pem")) || std::ranges::any_of(ListSubfolders(folder), holdsPorts);
  const bool isPort =
      std::ranges::any_of(std::initializer_list<const char*>{"key-hub.pem", "opr-hub.pem", "csr-hub.pem"},
                          [&](const char* name) { return PathExists(JoinPath(folder, name)); });
  if (!isRoot && !isPort) return {};
  std::error_code error;
  const std::filesystem::path inside = std::filesystem::absolute(GenericPath(folder), error).lexically_normal();
  // A path written with a trailing slash has no file name, and its first parent_path only drops
  // that slash. Without this step, /srv/hub/cert1/ would lead to /srv/hub/cert1 and not to
  // /srv/hub.
  std::filesystem::path holder = inside.has_filename() ? inside : inside.parent_path();
  // One level up from cert1, three from cert1/device-5/port-2. A folder that looks like both
  // counts as the root.
  for (int level = 0; level < (isRoot ? 1 : 3); ++level) holder = holder.parent_path();
  return Format(
      "the certificate folder \"%s\" looks like the %s of a CARI tree (it holds %s), not the folder that holds "
      "cert1/: set sc-cert-dir (or --sc-cert-dir) to \"%s\"",
      folder.c_str(), isRoot ? "cert1/ folder" : "hub's port folder",
      isRoot ? "device-<n>/ or issuer/" : "the hub's files", holder.empty() ? "." : holder.generic_string().c_str());
}

}  // namespace

// An existing cert1/ settles the matter, even beside older files in the same folder. The hint is
// worked out only when no layout was found.
HubCertPaths Detect(const std::string& folder, uint32_t deviceInstance) {
  if (IsFolder(JoinPath(folder, kCariRoot))) return DetectInCariTree(folder, deviceInstance);
  if (const std::optional<LayoutKind> kind = FindOlderLayout(folder)) return OlderPaths(folder, *kind);
  HubCertPaths paths = DefaultCariPaths(folder, deviceInstance);
  paths.wrongFolder = WrongFolderText(folder);
  return paths;
}

HubCertPaths DefaultCariPaths(const std::string& folder, uint32_t deviceInstance) {
  HubCertPaths paths;
  SetCariPortPaths(paths, folder, {Format("cert1/device-%u/port-2", deviceInstance), deviceInstance});
  return paths;
}

std::optional<uint32_t> ParseDeviceFolderName(std::string_view name) {
  if (!name.starts_with(kDevicePrefix)) return std::nullopt;
  const std::string_view digits = name.substr(kDevicePrefix.size());
  // Seven digits are enough for the largest instance, and the digit test turns away signs and
  // spaces. So device-12 gives 12, and device-12a gives nothing.
  if (digits.size() > kMaxInstanceDigits || digits.find_first_not_of("0123456789") != digits.npos) return std::nullopt;
  return ParseDecimal(digits, 0, kMaxDeviceInstance);
}

const char* KindName(const HubCertPaths& paths) {
  switch (paths.kind) {
    case LayoutKind::cari:
      return "CARI (cert1/)";
    case LayoutKind::flat:
      return "flat names of earlier versions (operational-certificate.pem, ...)";
    case LayoutKind::legacy:
      return "older names (hub.crt, hub.key, ca.crt)";
  }
  return "?";
}

std::string ReadmeText(std::string_view hubOptions) {
  // The readme picks its arguments by position, so their order here matters, and a percent sign
  // added to its text has to be doubled.
  return Format(kReadme, ToolArguments(hubOptions, "--generate-csr").c_str(),
                ToolArguments(hubOptions, "--import-cari").c_str());
}

std::string GenericPath(std::string path) {
  std::ranges::replace(path, '\\', '/');
  return path;
}

std::string JoinPath(const std::string& folder, std::string_view relativeName) {
  // An empty folder gives the bare name, not a path from the root. "certs" and "certs/" both give
  // "certs/readme.txt".
  std::string path = GenericPath(folder);
  if (!path.empty() && !path.ends_with('/')) path += '/';
  return path.append(relativeName);
}

std::string DisplayPath(const std::string& base, const std::string& path) {
  const std::string generic = GenericPath(path);
  return PathInside(GenericPath(base), generic).value_or(generic);
}

std::string TlsFilesDigest(const HubCertPaths& paths) {
  std::string contents;
  for (const std::string* path : {&paths.opr, &paths.key, &paths.issuer1, &paths.issuer2}) {
    const std::string content = ReadWholeFile(*path);
    // The length in front keeps the borders between files apart: "ab" and "c" give 2:ab1:c, while
    // "a" and "bc" give 1:a2:bc. Without it both would hash alike.
    contents += std::to_string(content.size()) + ":" + content;
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(contents.data(), contents.size(), digest, &length, EVP_sha256(), nullptr) != 1) return {};
  // These are the 32 raw octets of SHA-256, which may include zeros, so the length is passed
  // along. They suit comparing, not printing. A failed hash gives an empty string instead.
  return std::string(reinterpret_cast<const char*>(digest), length);
}

std::string HubFileStamps(const HubCertPaths& paths) {
  std::string stamps;
  // The request too, which tells a new key from a wrong one.
  for (const std::string* path :
       {&paths.opr, &paths.key, &paths.issuer1, &paths.issuer2, &paths.pendingKey, &paths.csr, &paths.issuerCrl}) {
    // The path goes in with the stamp, so a switch to other files shows too. The pending key and
    // the revocation list are covered here, though TlsFilesDigest leaves them out.
    stamps += *path + "|" + FileChangeStamp(*path) + "|";
  }
  return stamps;
}

}  // namespace CertLayout
