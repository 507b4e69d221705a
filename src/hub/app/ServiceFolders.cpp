/*
 * Turns the hub's settings into the absolute paths that a service would use, and judges whether
 * its user can be given the folders among them. Resolve fills in the paths once and the other
 * methods work from those, so it comes first. Needed builds on Writable, to leave out files in
 * folders that the user will own anyway. Refusal looks first for places that do not last, then at
 * each folder to be owned, and words the first objection it meets. Nothing here changes the disk.
 */
#include "hub/app/ServiceFolders.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string_view>

#include "common/Text.h"
#include "hub/app/HubSettings.h"

namespace fs = std::filesystem;

namespace {

constexpr uint16_t kDefaultScPort = 4443;
constexpr uint16_t kDefaultHttpPort = 8080;
constexpr uint16_t kFirstUnprivilegedPort = 1024;

/// Folders whose files belong to many programs, each between spaces: a service that owned one could replace them.
constexpr std::string_view kSystemFolders =
    " / /bin /boot /dev /etc /home /lib /lib64 /media /mnt /opt /proc /root /run /sbin /srv /sys /usr /usr/bin"
    " /usr/lib /usr/local /usr/local/bin /usr/local/etc /usr/local/lib /usr/local/sbin /usr/local/share /usr/sbin"
    " /usr/share /var /var/backups /var/cache /var/lib /var/local /var/log /var/mail /var/opt /var/spool ";

/// Folders that do not last for the service: it has a /tmp and a /dev of its own, and the system may empty these at
/// any boot (/run at every one, and a folder in it that the service must write is then gone, so it cannot start).
constexpr std::pair<std::string_view, std::string_view> kTemporaryFolders[] = {
    {"/tmp", "the service does not see (it has one of its own) and which the system may empty"},
    {"/var/tmp", "the service does not see (it has one of its own) and which the system may empty"},
    {"/dev", "the service does not see (it has one of its own)"},
    {"/run", "the system empties at every start"},
};

/// What the hub keeps in its certificate folder: the CARI tree and two folders beside it; certificates, keys, requests
/// and revocation lists in any layout it reads; its request zip, journal, locks, notes and temporary files.
constexpr std::string_view kCertificateFolders[] = {"cert1", "ca", "clients"};
// Only the end of a name counts, so "hub.pem.tmp" passes by its ".tmp".
constexpr std::string_view kCertificateSuffixes[] = {".pem", ".crt",     ".key", ".csr", ".der",
                                                     ".crl", ".journal", ".zip", ".tmp", ".lock"};
constexpr std::string_view kCertificateNotes[] = {"certificates.txt", "readme.txt"};

// These two appear only in the advice that Refusal gives. The log folder ends in a slash because
// the log's own file name is put straight after it.
constexpr char kProposedCertFolder[] = "/var/lib/BACnetSCHub/certs";
constexpr char kProposedLogFolder[] = "/var/log/BACnetSCHub/";

// An absolute `path` replaces `base`. Links are resolved as far as the path exists, so a
// certificate folder not made yet still gets a full path; if that fails, the path is only tidied
// as text.
std::string FullPath(const fs::path& base, const std::string& path) {
  std::error_code error;
  const fs::path full = fs::weakly_canonical(base / path, error);
  return error ? (base / path).lexically_normal().string() : full.string();
}

// Compares whole path components: "/var/log/hub" lies in "/var/log", but "/var/logs" does not. The
// root needs its own answer, since in "/etc" the character after "/" is no slash.
bool LiesIn(const std::string& path, std::string_view folder) {
  if (folder == "/") return true;
  return path == folder || (path.starts_with(folder) && path.size() > folder.size() && path[folder.size()] == '/');
}

std::string ParentFolder(const std::string& path) { return fs::path(path).parent_path().string(); }

bool IsLogName(const std::string& name, const std::string& logName) {
  if (name == logName) return true;
  // Rotated files are the name with ".1", ".2" ... added.
  const std::string_view rest = std::string_view(name).substr(std::min(name.size(), logName.size()));
  // With the log "hub.log", "hub.log.1" and "hub.log.12" pass, "hub.log.old" does not. The size
  // check turns away a bare "hub.log.", in which the search for a non-digit would find nothing.
  return name.starts_with(logName + ".") && rest.size() > 1 &&
         rest.substr(1).find_first_not_of("0123456789") == std::string_view::npos;
}

bool IsCertificateName(const fs::directory_entry& entry) {
  const std::string name = entry.path().filename().string();
  std::error_code error;
  // A folder must bear one of the known names exactly, so a folder called "old.pem" does not pass.
  // An entry whose kind cannot be told is judged as a file.
  if (entry.is_directory(error)) return std::ranges::find(kCertificateFolders, name) != std::end(kCertificateFolders);
  return std::ranges::find(kCertificateNotes, name) != std::end(kCertificateNotes) ||
         std::ranges::any_of(kCertificateSuffixes, [&](std::string_view suffix) { return name.ends_with(suffix); });
}

struct FolderUse {
  const char* role;
  std::string folder;
  std::string proposal;
};

}  // namespace

// If /etc/hub/hub.conf is a link to /srv/conf/hub.conf, `config` becomes the target, yet "./certs"
// is looked up from /etc/hub.
ServiceFolders ServiceFolders::Resolve(const std::string& program, const std::string& config, const HubSettings& file) {
  ServiceFolders folders;
  folders.program = program;
  folders.config = config.empty() ? "" : FullPath(fs::current_path(), config);
  // The service works in the folder that names the configuration file, also when that name is a link.
  const fs::path base =
      ParentFolder(config.empty() ? program : (fs::current_path() / config).lexically_normal().string());
  folders.certFolder = FullPath(base, file.scCertDir.value_or("./certs"));
  if (const std::string log = file.logFile.value_or(""); !log.empty()) folders.logFile = FullPath(base, log);
  for (const std::optional<std::string>& tls : {file.httpTlsCert, file.httpTlsKey}) {
    // An empty name joined to the base would stand for the base folder itself, so it counts as not
    // set.
    if (tls && !tls->empty()) folders.tlsFiles.push_back(FullPath(base, *tls));
  }
  folders.ports = {static_cast<uint16_t>(file.scPort.value_or(kDefaultScPort)),
                   static_cast<uint16_t>(file.httpPort.value_or(kDefaultHttpPort))};
  return folders;
}

std::vector<std::string> ServiceFolders::Writable() const {
  std::vector<std::string> writable{certFolder};
  // A log kept directly in the certificate folder adds nothing, so that folder is not listed
  // twice.
  if (!logFile.empty() && ParentFolder(logFile) != certFolder) writable.push_back(ParentFolder(logFile));
  return writable;
}

std::vector<std::string> ServiceFolders::Read() const {
  std::vector<std::string> read = tlsFiles;
  if (!config.empty()) read.push_back(config);
  return read;
}

std::vector<ServiceFolders::Access> ServiceFolders::Needed() const {
  std::vector<Access> needed{{program, X_OK, "run"}};
  // The configuration file is made readable to the user's group, and its own folders become the user's.
  if (!config.empty()) needed.push_back({ParentFolder(config), X_OK, "reach"});
  for (const std::string& folder : Writable()) {
    // The folder itself may not exist yet, so the nearest existing folder above it is what the
    // user must be able to enter. For /var/lib/hub/certs without /var/lib/hub that is /var/lib.
    // The climb ends at the root, which is its own parent.
    std::string above = ParentFolder(folder);
    std::error_code error;
    while (!fs::exists(above, error) && above != ParentFolder(above)) above = ParentFolder(above);
    needed.push_back({above, X_OK, "reach"});
  }
  const std::vector<std::string> writable = Writable();
  for (const std::string& file : tlsFiles) {
    std::error_code error;
    // A file in a folder that the user will own needs no check of its present rights, and one that
    // does not exist has none to check.
    const bool owned = std::ranges::any_of(writable, [&](const std::string& folder) { return LiesIn(file, folder); });
    if (!owned && fs::exists(file, error)) needed.push_back({file, R_OK, "read"});
  }
  return needed;
}

bool ServiceFolders::BindsPrivilegedPort() const {
  return std::ranges::any_of(ports, [](uint16_t port) { return port < kFirstUnprivilegedPort; });
}

// The order matters: a path in /tmp is reported as temporary before its folder is examined. Only
// the first reason is returned, so another may appear once that one is dealt with.
std::string ServiceFolders::Refusal() const {
  std::vector<std::pair<const char*, std::string>> placed = {
      {"program", program}, {"configuration file", config}, {"certificate folder", certFolder}, {"log file", logFile}};
  for (const std::string& tls : tlsFiles) placed.emplace_back("web server's file", tls);
  for (const auto& [role, path] : placed) {
    const auto temporary =
        std::ranges::find_if(kTemporaryFolders, [&](const auto& folder) { return LiesIn(path, folder.first); });
    if (path.empty() || temporary == std::end(kTemporaryFolders)) continue;
    return Format("the %s %s lies in %s, which %s. Move it to a lasting place.", role, path.c_str(),
                  std::string(temporary->first).c_str(), std::string(temporary->second).c_str());
  }

  const std::string logName = fs::path(logFile).filename().string();
  std::vector<FolderUse> uses{{"certificate folder", certFolder, Format("sc-cert-dir = %s", kProposedCertFolder)}};
  if (!logFile.empty()) {
    uses.push_back(
        {"log folder", ParentFolder(logFile), Format("log-file = %s%s", kProposedLogFolder, logName.c_str())});
  }
  for (const FolderUse& use : uses) {
    std::string reason;
    // The spaces on both sides make this a match of whole entries: "/var/lib" is found,
    // "/var/lib/hub" is not.
    if (kSystemFolders.find(" " + use.folder + " ") != std::string_view::npos) {
      reason = "is a folder of the system's, shared with other programs";
    } else if (!config.empty() && LiesIn(config, use.folder)) {
      reason = "holds the configuration file, which must stay read-only to the hub";
    } else if (LiesIn(program, use.folder)) {
      reason = "holds the program";
    } else {
      std::error_code error;
      // A folder that is missing or cannot be opened yields no entries here, and so no objection.
      // Only the top level is looked at, not what lies in subfolders.
      for (const fs::directory_entry& entry : fs::directory_iterator(use.folder, error)) {
        const std::string name = entry.path().filename().string();
        // When log and certificates share a folder, a file of either sort is accepted; in separate
        // folders, a log among the certificates counts as foreign.
        const bool isLog = !logFile.empty() && use.folder == ParentFolder(logFile) && IsLogName(name, logName);
        const bool isCertificate = use.folder == certFolder && IsCertificateName(entry);
        if (isLog || isCertificate) continue;
        reason = Format("holds files that are not the hub's (\"%s\")", LogSafeText(name).c_str());
        break;
      }
    }
    if (reason.empty()) continue;
    return Format("the service would own the %s %s, which %s. Give the hub a folder of its own, e.g. %s in %s.",
                  use.role, use.folder.c_str(), reason.c_str(), use.proposal.c_str(),
                  config.empty() ? "a --config file" : config.c_str());
  }
  return {};
}
