#include <cstdio>

#include "common/CertText.h"
#include "common/Console.h"
#include "common/Log.h"

#include "hub/certs/CertificateNames.h"
#include "hub/certs/Commit.h"
#include "hub/certs/HubChain.h"
#include "hub/certs/Install.h"
#include "hub/certs/Pem.h"
#include "hub/certs/Validation.h"
#include "hub/certs/tools/CariResponse.h"
#include "hub/certs/tools/CertTools.h"
#include "hub/certs/tools/IssuerChange.h"
#include "hub/certs/tools/ToolOutput.h"
#include "platform/FileReading.h"

namespace CertTool {
namespace {

// The commit would finish it too, but then the note would not be seen.
bool FinishEarlierChange(const CertLayout::HubCertPaths& paths, const CertStore::FileMap& map) {
  if (!PathExists(map.journalPath)) return true;
  FileLock lock;
  if (!LockFolderForTool(paths, lock)) return false;
  std::string message;
  if (!CertStore::RecoverCommit(map, message)) return PrintError("%s.", message.c_str());
  if (!message.empty()) std::printf("Note: %s.\n", message.c_str());
  return true;
}

void PrintInstalled(const CertLayout::HubCertPaths& paths, const std::string& zipPath, const ResponseFiles& files) {
  std::printf("Installed the hub's certificate from %s (%s):\n", zipPath.c_str(), files.zipName.c_str());
  std::printf("  subject      %s\n  issued by    %s\n  expires      %s\n  SHA-256      %s\n", files.subject.c_str(),
              files.issuedBy.c_str(), files.expires.c_str(), files.sha256Fingerprint.c_str());
  for (const OpenSsl::X509Ptr& link : CertStore::CertificatesAfterFirst(files.certificatePem)) {
    std::printf("  then         %s, which the hub sends with its certificate\n",
                NameText(X509_get_subject_name(link.get())).c_str());
  }
  for (const std::string& path : {paths.opr, paths.issuer1}) {
    std::printf("  %s\n", CertLayout::DisplayPath(paths.folder, path).c_str());
  }
  // One issuer file fills both slots, which then add no second CA.
  std::printf("  %s%s\n", CertLayout::DisplayPath(paths.folder, paths.issuer2).c_str(),
              files.issuerPems.size() == 1 ? "   the same as iss-1.pem, since the zip holds one issuer file" : "");
  std::printf("Restart the hub to use it.\n");
}

// As the checklist of the running hub will, once it uses the certificate.
void WarnOfUnnamedDialledHost(const std::string& certificatePem, const std::string& dialledUri) {
  const OpenSsl::X509Ptr certificate = CertStore::ParseCertificate(certificatePem);
  if (!certificate || dialledUri.empty()) return;
  const CertificateNames names = NamesOf(certificate.get());
  const std::string host = UnnamedDialledHost(dialledUri, names);
  if (host.empty()) return;
  std::printf("Warning: %s %s\n", UnnamedDialledHostText(dialledUri, names, "this certificate").c_str(),
              DialledNameFix(host, AdapterAddressNamed(names, ListIPv4Adapters())).c_str());
}

// A response from another CA makes every device of the CA it replaces fail at its next connection, so it is installed
// only when asked for: on a terminal, by an answer; in a script, by the option.
bool ConfirmIssuerChange(const std::string& zipPath, const IssuerChange& change, bool replaceIssuers) {
  const std::string warning = IssuerChangeWarning(change);
  if (replaceIssuers) {
    std::printf("Note: %s (--replace-issuers).\n", warning.c_str());
    return true;
  }
  // As the console was at the start: a log file turns standard output into its pipe.
  if (IsInteractiveConsole()) {
    std::printf("%s: %s.\nInstall it all the same? [y/N] ", zipPath.c_str(), warning.c_str());
    std::fflush(stdout);
    char answer[16] = {};
    if (std::fgets(answer, sizeof answer, stdin) && (answer[0] == 'y' || answer[0] == 'Y')) return true;
    return PrintError("%s: not installed. Nothing was changed.", zipPath.c_str());
  }
  return PrintError(
      "%s: %s. Nothing was changed. To install it all the same, answer yes at the question on a terminal, or run "
      "again with --replace-issuers.",
      zipPath.c_str(), warning.c_str());
}

bool RefuseUnusable(const std::string& zipPath, const std::string& reason) {
  // A change finished before the install is not this install's, so "nothing was changed" might be untrue.
  const bool issuerOutOfDates = CertStore::TellsIssuerOutOfDates(reason);
  return PrintError("%s: the hub can't use this certificate: %s. This install changed nothing.%s%s", zipPath.c_str(),
                    reason.c_str(), issuerOutOfDates ? " " : "",
                    issuerOutOfDates ? CertStore::kIssuerOutOfDatesFix : "");
}

CertStore::Stage StageFor(const CertLayout::HubCertPaths& paths) {
  CertStore::FileMap map = CertStore::BuildCertFileMap(paths);
  map.commitLockWait = kCommitLockWait;
  CertStore::Stage stage;
  stage.SetFileMap(std::move(map));
  return stage;
}

}  // namespace

bool WouldImportCari(const CertLayout::HubCertPaths& paths, std::string_view zip, std::string& reason) {
  ResponseFiles files;
  if (!CheckResponse(paths, zip, files, reason)) return false;
  CertStore::Stage stage = StageFor(paths);
  return CertStore::CheckFiles(stage, files.certificatePem, files.issuerPems, reason) ==
         CertStore::InstallStatus::installed;
}

bool ImportCari(const CertLayout::HubCertPaths& paths, const std::string& zipPath, const std::string& dialledUri,
                bool replaceIssuers) {
  std::string zip;
  if (!ReadWholeFile(zipPath, zip)) return PrintError("could not read \"%s\".", zipPath.c_str());
  ResponseFiles files;
  std::string message;
  if (!CheckResponse(paths, zip, files, message)) {
    // A refusal whose text does not say what to do is followed by the step that the page and --inspect give.
    PrintError("%s: %s", zipPath.c_str(), message.c_str());
    if (const std::string next = ResponseRefusalNextStep(message); !next.empty()) {
      Print(LogLevel::error, stderr, "%s\n", next.c_str());
    }
    return false;
  }
  // The question is asked only of a response that the install's own checks let through, as the page does.
  if (const IssuerChange change = JudgeIssuerChange(paths, files); change.DropsIssuers()) {
    CertStore::Stage trial = StageFor(paths);
    if (CertStore::CheckFiles(trial, files.certificatePem, files.issuerPems, message) ==
        CertStore::InstallStatus::unusable) {
      return RefuseUnusable(zipPath, message);
    }
    if (!ConfirmIssuerChange(zipPath, change, replaceIssuers)) return false;
  }

  CertStore::Stage stage = StageFor(paths);
  if (!FinishEarlierChange(paths, stage.Map())) return false;
  const CertStore::InstallStatus status =
      CertStore::InstallFiles(stage, files.certificatePem, files.issuerPems, message);
  if (status == CertStore::InstallStatus::unusable) return RefuseUnusable(zipPath, message);
  if (status != CertStore::InstallStatus::installed) return PrintError("%s.", message.c_str());
  PrintInstalled(paths, zipPath, files);
  WarnOfUnnamedDialledHost(files.certificatePem, dialledUri);
  return true;
}

}  // namespace CertTool
