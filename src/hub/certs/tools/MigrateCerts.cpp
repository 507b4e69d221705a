/*
 * Copies the hub's certificate files from an older folder layout into the CARI layout and leaves
 * the originals in place. MigrateCerts refuses a folder that needs no migration or lacks a
 * required file, then takes the folder lock and hands over to Migration. The kCopies table drives
 * both the check for missing files and the copying, so the two agree on what is required. The
 * steps of Migration run in a fixed order, and the first that fails ends in AbandonMigration.
 */
#include <openssl/err.h>

#include <cstdio>

#include "common/CertText.h"
#include "common/Log.h"
#include "hub/certs/Pem.h"

#include "hub/certs/tools/CertTools.h"
#include "hub/certs/tools/ToolOutput.h"
#include "platform/FileReading.h"

namespace CertTool {
namespace {

using CertLayout::DisplayPath;
using CertLayout::HubCertPaths;
using CertLayout::JoinPath;

enum class Need { required, optional };

struct Copy {
  // A pointer to member, so one row names the same file in both layouts: `from_.*path` is the
  // source and `to_.*path` the target.
  std::string HubCertPaths::*path;
  Need need;
  FileAccess access;
  const char* holds;  // what a missing required file is, as the older names do not say it
};

// The order matters to MigrateCerts, which reports the first required file that is missing. The
// hub's certificate comes before the issuer, so when the issuer is reported, the certificate that
// SignerOf reads is known to exist. A required row needs a `holds` text for that message; both
// keys are written with owner-only access.
constexpr Copy kCopies[] = {
    {&HubCertPaths::opr, Need::required, FileAccess::usual, "the hub's certificate"},
    {&HubCertPaths::key, Need::required, FileAccess::ownerOnly, "the hub's private key"},
    {&HubCertPaths::csr, Need::optional, FileAccess::usual, ""},
    {&HubCertPaths::issuer1, Need::required, FileAccess::usual,
     "the issuer (CA) certificate: the certificate of the CA that signed the hub's certificate"},
    {&HubCertPaths::issuer2, Need::optional, FileAccess::usual, ""},
    {&HubCertPaths::pendingKey, Need::optional, FileAccess::ownerOnly, ""},
};

// The CA that signed the hub's certificate, by name, when that certificate can be read: ", "CN=Site CA"".
std::string SignerOf(const HubCertPaths& paths) {
  // An unreadable or invalid certificate gives "", and the message then does without the CA's
  // name.
  const OpenSsl::X509Ptr certificate = CertStore::ParseCertificate(ReadWholeFile(paths.opr));
  ERR_clear_error();
  return certificate ? ", \"" + NameText(X509_get_issuer_name(certificate.get())) + "\"" : "";
}

// Builds the new tree under another name and renames it as the last step, so the hub never sees half of it.
class Migration {
 public:
  Migration(const HubCertPaths& from, const HubCertPaths& to)
      : from_(from),
        to_(to),
        finalRoot_(JoinPath(to.folder, CertLayout::kCariRoot)),
        workRoot_(finalRoot_ + ".migrating") {}

  bool Run() const {
    // An interrupted run can leave a work folder behind, and its files would otherwise end up in
    // the new tree.
    RemoveFolderTree(workRoot_);
    return (CreateMarker() && CopyFiles() && MoveIntoPlace()) || AbandonMigration();
  }

 private:
  // Where a path of the new layout is written for now. The pending key lies outside the tree.
  std::string WorkPath(const std::string& target) const {
    // With the root "certs/cert1", "certs/cert1/issuer/a.pem" becomes
    // "certs/cert1.migrating/issuer/a.pem". The added slash keeps a neighbour such as
    // "certs/cert1-old" from matching.
    return target.starts_with(finalRoot_ + '/') ? workRoot_ + target.substr(finalRoot_.size()) : target;
  }

  bool CreateMarker() const {
    const std::string marker = JoinPath(JoinPath(to_.folder, to_.portFolder), CertLayout::kHubMarker);
    // The marker is a folder deep in the tree, so creating it also creates the work root and the
    // port folder.
    const std::error_code error = FileOperations::Disk().CreateFolders(WorkPath(marker));
    return !error || PrintError("could not create \"%s\" (%s).", workRoot_.c_str(), error.message().c_str());
  }

  bool CopyFiles() const {
    for (const Copy& copy : kCopies) {
      const std::string& source = from_.*copy.path;
      const std::string& target = to_.*copy.path;
      // An absent optional file is skipped without a message. A required one that vanished since
      // MigrateCerts checked fails at the read below.
      if (copy.need == Need::optional && !PathExists(source)) continue;
      std::string content;
      if (!ReadWholeFile(source, content)) return PrintError("could not read \"%s\".", source.c_str());
      if (!WriteToolFile(WorkPath(target), content, copy.access)) return false;
      // Shows the final path, not the work path that was just written.
      std::printf("  %s -> %s\n", DisplayPath(from_.folder, source).c_str(), DisplayPath(to_.folder, target).c_str());
    }
    return true;
  }

  bool MoveIntoPlace() const {
    const std::error_code error = FileOperations::Disk().Move(workRoot_, finalRoot_);
    // A rename that was made but could not be flushed: what is abandoned must not stay as cert1/.
    if (error && !PathExists(workRoot_)) RemoveFolderTree(finalRoot_);
    // An error counts as a failure even when the rename itself took effect, since the new tree has
    // been removed again by then.
    return !error || PrintError("could not rename \"%s\" to \"%s\" (%s).", workRoot_.c_str(), finalRoot_.c_str(),
                                error.message().c_str());
  }

  // Returns false in every case, so that Run can end its chain of steps with it.
  bool AbandonMigration() const {
    RemoveFolderTree(workRoot_);
    Print(LogLevel::error, stderr,
          "Nothing was migrated: cert1/ was not created. Fix the problem above and run --migrate-certs again.\n");
    return false;
  }

  const HubCertPaths& from_;
  const HubCertPaths& to_;
  // Must stay declared before workRoot_: members are initialized in declaration order, and
  // workRoot_ is built from this one.
  const std::string finalRoot_;
  const std::string workRoot_;
};

}  // namespace

bool MigrateCerts(const std::string& folder, uint32_t deviceInstance, const std::string& hubOptions) {
  const HubCertPaths from = CertLayout::Detect(folder, deviceInstance);
  // Detect also gives this kind for a folder without certificates, so the presence of cert1/
  // decides which of the two reasons is printed.
  if (from.kind == CertLayout::LayoutKind::cari) {
    return PrintError(
        "\"%s\" already uses the CARI layout%s.", folder.c_str(),
        PathExists(JoinPath(folder, CertLayout::kCariRoot)) ? " (cert1/ exists)" : " or has no certificates");
  }
  // Runs before the lock and before anything is written, so a missing file leaves the folder as it
  // was.
  for (const Copy& copy : kCopies) {
    if (copy.need == Need::optional || PathExists(from.*copy.path)) continue;
    const std::string signer = copy.path == &HubCertPaths::issuer1 ? SignerOf(from) : "";
    return PrintError(
        "\"%s\" is missing - nothing to migrate. It holds %s%s. Put that file in place, in PEM, and "
        "run --migrate-certs again.",
        (from.*copy.path).c_str(), copy.holds, signer.c_str());
  }

  std::printf("Copying the %s certificate files in \"%s\" into the CARI layout (the old files are left as they are):\n",
              CertLayout::KindName(from), folder.c_str());
  const HubCertPaths to = CertLayout::DefaultCariPaths(folder, deviceInstance);
  FileLock lock;
  // The lock is taken before the first copy and stays in scope until the function returns, so it
  // also spans the writing of the readme.
  if (!LockFolderForTool(to, lock) || !Migration(from, to).Run()) return false;
  // The result is not used: cert1/ is already in place, so the migration counts as done even
  // without the readme.
  WriteToolFile(to.readme, CertLayout::ReadmeText(hubOptions));
  std::printf("Done. The hub now uses cert1/ (restart it). To go back, delete cert1/.\n");
  return true;
}

}  // namespace CertTool
