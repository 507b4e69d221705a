/*
 * Looks after the certificate folder of a running hub, from start-up to each TLS reload. Opening
 * it finds the paths, gives the stage its file map, repairs what an interrupted change left and
 * then builds the trust bundle. Later, web uploads go through the stage into a commit, after which
 * the bundle is rebuilt and a TLS reload requested. TLS in turn asks here before it reads the
 * folder, and that call finishes leftover changes under the commit lock. While a key request is
 * being made, installs and TLS set-ups are turned away.
 */
#include "hub/certs/HubCertificates.h"

#include "common/HttpStatus.h"
#include "common/Log.h"
#include "hub/certs/Commit.h"
#include "hub/certs/DemoIssuers.h"
#include "hub/certs/FileAccessAdvice.h"
#include "hub/certs/HubKeyPassword.h"
#include "hub/certs/Install.h"
#include "hub/certs/Messages.h"
#include "hub/certs/Validation.h"
#include "hub/certs/tools/HubRequest.h"
#include "platform/Files.h"

using CertStore::InstallStatus;

namespace {

constexpr char kKeyRequestInMaking[] =
    "the new key pair and certificate signing request of an earlier GENERATE_CSR_FILE are still being made - try "
    "again in a moment";

// A waiting change gives 409 and unusable files 400. Whatever remains gives 500, and that includes
// `completesAtNextStart`: the change is decided, but not yet all in place.
int HttpStatusOf(InstallStatus status) {
  if (status == InstallStatus::installed) return HttpStatus::kOk;
  if (status == InstallStatus::changeWaiting) return HttpStatus::kConflict;
  return status == InstallStatus::unusable ? HttpStatus::kBadRequest : HttpStatus::kInternalServerError;
}

uint32_t CertSlotFileInstance(std::string_view slot) {
  if (slot == "operational") return CertStore::kOperationalFile;
  if (slot == "csr") return CertStore::kCsrFile;
  if (slot == "issuer1") return CertStore::kIssuer1File;
  if (slot == "issuer2") return CertStore::kIssuer2File;
  return CertStore::kNoFile;
}

// Logs what a start-up step had to say: at `level` when it succeeded, else as an error.
void LogStep(bool succeeded, LogLevel level, const std::string& message) {
  // An empty message logs nothing, even after a failure, so callers can pass on whatever a step
  // gave them.
  if (!message.empty()) Log(succeeded ? level : LogLevel::error, "certificates: %s", message.c_str());
}

}  // namespace

bool HubCertificates::ClaimFolder(const std::string& folder) {
  // The layout is not detected yet, so the path comes from the folder and a fixed instance 0. Hubs
  // with different device instances therefore meet on the same lock file.
  const std::string lockPath = CertLayout::DefaultCariPaths(folder, 0).hubLock;
  // An error counts only if the folder is still missing afterwards. Even then it is just a
  // warning, and the lock is tried next.
  if (const std::error_code error = FileOperations::Disk().CreateFolders(folder); error && !IsFolder(folder)) {
    Log(LogLevel::warning, "certificates: could not create the folder \"%s\" (%s)", folder.c_str(),
        error.message().c_str());
  }
  // The lock is held by a member, not a local, so it lasts as long as this object. Only a lock
  // held elsewhere stops the start; one that cannot be made costs the protection, not the service.
  switch (running_.Lock(lockPath)) {
    case FileLock::Result::locked:
      running_.RecordOwner();
      return true;
    case FileLock::Result::unavailable:
      Log(LogLevel::warning,
          "certificates: could not lock the folder \"%s\" (%s); a second hub started on it would not be noticed",
          folder.c_str(), lockPath.c_str());
      return true;
    case FileLock::Result::heldElsewhere:
      break;
  }
  const std::string owner = FileLock::RecordedOwner(lockPath);
  Log(LogLevel::error,
      "certificates: another hub (%s) is running on the certificate folder \"%s\" - not starting a second one on "
      "it. Stop that hub first, or give this one a folder of its own (--sc-cert-dir).",
      owner.empty() ? "its process id is not recorded" : ("process " + owner).c_str(), folder.c_str());
  return false;
}

// The order matters: the key and the file map need the detected paths, the repair needs the map,
// and the bundle comes last so that it is built from the repaired files.
void HubCertificates::Open(const Settings& settings) {
  DetectLayout(settings);
  UnlockKey(settings);
  MapFiles(settings);
  RepairFolder(settings);
  std::string ignored;  // a hub without issuers yet says so when it tries to listen
  haveBundle_ = CertStore::RefreshTrustBundle(stage_, paths_.trustedIssuers, ignored);
}

void HubCertificates::DetectLayout(const Settings& settings) {
  paths_ = CertLayout::Detect(settings.folder, settings.deviceInstance);
  const bool isCari = paths_.kind == CertLayout::LayoutKind::cari;
  // A tree not made yet has no layout to tell, where the folder holds no more than the running hub's lock: the hub's
  // request makes it.
  if (!isCari || IsFolder(paths_.folder + "/cert1")) {
    Log(LogLevel::info, "certificates: %s layout in \"%s\"%s%s", CertLayout::KindName(paths_), settings.folder.c_str(),
        isCari ? ", hub port folder " : "", paths_.portFolder.c_str());
  }
  if (!paths_.note.empty()) Log(LogLevel::warning, "certificates: %s", paths_.note.c_str());
  if (!paths_.wrongFolder.empty()) Log(LogLevel::error, "certificates: %s", paths_.wrongFolder.c_str());
  if (isCari) return;
  Log(LogLevel::info,
      "certificates: this folder uses an older layout; it keeps working. --migrate-certs copies it into the CARI "
      "layout (ANSI/ASHRAE 135-2024 Annex AA.2) without changing the old files.");
}

void HubCertificates::UnlockKey(const Settings& settings) {
  std::string message;
  // A usable key can still bring a warning, when the configured password turned out to be wrong.
  // An unusable key is logged as an error whatever the level chosen here.
  const bool usable = LoadHubKeyPassword(paths_.key, settings.keyPassword, settings.mayPrompt, message);
  // A usable key can still bring a warning, when the configured password turned out to be wrong.
  // An unusable key is logged as an error whatever level is chosen here.
  LogStep(usable, ConfiguredKeyPasswordIsWrong() ? LogLevel::warning : LogLevel::info, message);
}

void HubCertificates::MapFiles(const Settings& settings) {
  CertStore::FileMap map = CertStore::BuildCertFileMap(paths_);
  // A bad URI costs only the making of requests over BACnet: the map is handed to the stage all
  // the same, since everything else here depends on it.
  if (std::string error; !CertTool::SubjectAltNames(settings.hubUri, map.subjectAltName, error)) {
    Log(LogLevel::warning,
        "certificates: --cert-hub-uri: %s; Network Port Command GENERATE_CSR_FILE will be refused until it names an "
        "IPv4 address, [IPv6 address] or host name",
        error.c_str());
  }
  stage_.SetFileMap(std::move(map));
}

void HubCertificates::RepairFolder(const Settings& settings) {
  std::string message;
  // When another program is saving certificates right now, the first TLS set-up finishes what it leaves.
  FileLock lock;
  // The lock is local and so is released when this function returns. Without it both repairs are
  // skipped, but the issuer check between them still runs.
  const bool mayWrite = CertStore::LockFolderForCommit(stage_.Map(), lock, message);
  if (mayWrite) {
    const bool recovered = CertStore::RecoverCommit(stage_.Map(), message);
    LogStep(recovered, LogLevel::warning, message);
    // Remembered so that the first TLS set-up does not log the same failure again, and so that
    // `CheckResponseHook` can report it.
    if (!recovered) reportedProblem_ = message;
  }

  // Looked at after the journal is dealt with, because finishing a change may have put other
  // issuer files in place.
  if (CertStore::PublicDemoIssuerInstalled(stage_)) {
    Log(LogLevel::error,
        "certificates: BACnet/SC will NOT start - an issuer certificate in \"%s\" is not safe to trust: %s. The hub is "
        "unreachable over BACnet until a safe issuer is installed.",
        settings.folder.c_str(), CertTool::kPublicDemoIssuerReason);
  }

  if (mayWrite) {
    const bool keyInPlace = CertStore::FinishPendingKey(stage_.Map(), message);
    LogStep(keyInPlace, LogLevel::warning, message);
  }
}

bool HubCertificates::ReadyForTls(FileLock& hold, std::string& reason) {
  // The main loop does not wait for it: TLS is to ask again once `MakingKeyRequest` is over.
  if (MakingKeyRequest()) {
    return Fail(reason, "a new key pair and certificate signing request (GENERATE_CSR_FILE) are being saved");
  }
  // The caller owns `hold`, so the lock outlives this call and no other commit can change the
  // files while TLS reads them.
  if (!CertStore::LockFolderForCommit(stage_.Map(), hold, reason)) return false;
  if (CertStore::HasInterruptedChange(stage_.Map()) && !FinishInterruptedChange(reason)) {
    // Logged only when the text differs from the last one: failures A, A, B over three attempts
    // give two log lines. The prefix is added afterwards, so that the bare text is what is kept
    // and compared.
    if (std::exchange(reportedProblem_, reason) != reason) Log(LogLevel::error, "certificates: %s", reason.c_str());
    reason = "an interrupted certificate change could not be finished: " + reason;
    return false;
  }
  // Forgetting the problem lets the same failure be logged anew if it comes back later.
  reportedProblem_.clear();
  // A tool beside the hub may have changed the issuers since the bundle was built. The bundle is made of the installed
  // files: a change staged over BACnet is not trusted before it is activated.
  CertStore::Stage installed;
  // A fresh stage with the same file map holds nothing staged, so the bundle sees only what is
  // installed.
  installed.SetFileMap(stage_.Map());
  // The flag is set but not cleared on failure, so a bundle built earlier stays the file that TLS
  // is pointed to.
  if (std::string ignored; CertStore::RefreshTrustBundle(installed, paths_.trustedIssuers, ignored)) haveBundle_ = true;
  TellUnreadIssuer();
  return true;
}

// The bundle leaves out an issuer file that the hub may not read, and the hub serves with the other: said once.
void HubCertificates::TellUnreadIssuer() {
  std::string text;
  if (const std::string unread = UnreadIssuer(paths_); !unread.empty()) {
    if (const std::optional<FileAccessAdvice> denied = AdviseOnReadDenial(unread, /*secret=*/false)) {
      const std::string& other = unread == paths_.issuer1 ? paths_.issuer2 : paths_.issuer1;
      text = denied->Cause("the issuer certificate", unread) + ", so the hub trusts the CAs in \"" + other +
             "\" alone: a device whose CA only that file holds is refused. " + denied->fix + ", and restart the hub.";
    }
  }
  // The text is stored even when empty. Once the file can be read again the memory is reset, and a
  // later denial is reported afresh.
  if (std::exchange(reportedUnreadIssuer_, text) != text && !text.empty()) {
    Log(LogLevel::warning, "certificates: %s", text.c_str());
  }
}

// TLS that is already running is reloaded, to take up the finished change.
bool HubCertificates::FinishInterruptedChange(std::string& reason) {
  std::string finished;
  std::string keyMoved;
  // The journal goes first, since a key may only follow once the certificate that needs it is in
  // place.
  if (!CertStore::RecoverCommit(stage_.Map(), finished, FileOperations::Disk())) return Fail(reason, finished);
  if (!CertStore::FinishPendingKey(stage_.Map(), keyMoved, FileOperations::Disk())) return Fail(reason, keyMoved);
  for (const std::string& message : {finished, keyMoved}) LogStep(true, LogLevel::warning, message);
  // With nothing put right there is no reload to ask for, so a plain TLS set-up does not set off
  // another one.
  if ((!finished.empty() || !keyMoved.empty()) && requestTlsReload_) requestTlsReload_();
  return true;
}

void HubCertificates::ExpireStage(std::chrono::seconds timeout) {
  if (!stage_.ExpireStage(timeout)) return;
  Log(LogLevel::warning,
      "certificates: dropped the unfinished certificate change made over BACnet - nothing happened to it for %llu "
      "seconds. The certificates in use are unchanged.",
      static_cast<unsigned long long>(timeout.count()));
}

void HubCertificates::UseCommittedFiles() {
  // A reload is requested even when the bundle could not be rebuilt, because the hub's own
  // certificate and key may have changed too.
  if (std::string message; CertStore::RefreshTrustBundle(stage_, paths_.trustedIssuers, message)) {
    haveBundle_ = true;
  } else {
    Log(LogLevel::error, "could not refresh \"%s\": %s", paths_.trustedIssuers.c_str(), message.c_str());
  }
  if (requestTlsReload_) requestTlsReload_();
}

// Refused at three points: earlier work not yet taken, an order that cannot be drawn up from the
// stage, and a thread that does not start. The result is fetched later with
// `TakeKeyRequestResult`.
bool HubCertificates::StartKeyRequest(std::string& message) {
  if (MakingKeyRequest()) return Fail(message, kKeyRequestInMaking);
  CertStore::KeyRequestOrder order;
  if (!CertStore::OrderKeyRequest(stage_, order, message)) return false;
  return keyMaker_.Start(std::move(order)) || Fail(message, "could not start a thread to make them");
}

// An install would check against a pending key and a request that are being replaced.
bool HubCertificates::WaitsForKeyRequest(std::string& message) const {
  if (!MakingKeyRequest()) return false;
  message = kKeyRequestInMaking;
  return true;
}

std::optional<CertStore::KeyRequestResult> HubCertificates::TakeKeyRequestResult() {
  std::optional<CertStore::KeyRequestResult> result = keyMaker_.TakeResult();
  if (!result) return result;
  // The notes were gathered because the making thread must not log; they reach the log here, on
  // the main thread.
  for (const std::string& note : result->notes) Log(LogLevel::warning, "certificates: %s", note.c_str());
  return result;
}

int HubCertificates::InstallResponseHook(const CertTool::ResponseFiles& files, std::string& message) {
  if (WaitsForKeyRequest(message)) return HttpStatus::kConflict;
  const InstallStatus status = CertStore::InstallFiles(stage_, files.certificatePem, files.issuerPems, message);
  // The reload leads TLS back to `ReadyForTls`, which finishes the journal's change. The caller
  // still gets 500 and the message from the install.
  if (status == InstallStatus::completesAtNextStart) RetryUnfinishedChange();
  if (status == InstallStatus::installed) {
    // The bundle is rebuilt before the reload is requested, so that TLS picks up the new issuers
    // along with the certificate.
    UseCommittedFiles();
    message = "installed; reloading BACnet/SC TLS";
  }
  return HttpStatusOf(status);
}

int HubCertificates::CheckResponseHook(const CertTool::ResponseFiles& files, std::string& message) {
  if (WaitsForKeyRequest(message)) return HttpStatus::kConflict;
  const int status = HttpStatusOf(CertStore::CheckFiles(stage_, files.certificatePem, files.issuerPems, message));
  // An install first finishes the change that a journal or a pending key left, so while that keeps failing the install
  // fails too.
  if (status == HttpStatus::kOk && !reportedProblem_.empty() && CertStore::HasInterruptedChange(stage_.Map())) {
    message = "could not save it: could not finish an earlier certificate change first: " + reportedProblem_;
    return HttpStatus::kInternalServerError;
  }
  return status;
}

int HubCertificates::StageUploadHook(std::string_view slot, std::string_view body, std::string& message) {
  if (WaitsForKeyRequest(message)) return HttpStatus::kConflict;
  const uint32_t file = CertSlotFileInstance(slot);
  // A request is replaced on its own and leaves the served certificate, key and issuers alone, so
  // no TLS reload follows.
  if (file == CertStore::kCsrFile) {
    if (!CertStore::ReplaceCsr(stage_, file, body, message)) return HttpStatus::kBadRequest;
    message = "certificate signing request replaced";
    return HttpStatus::kOk;
  }

  const InstallStatus status = CertStore::InstallUpload(stage_, file, body, message);
  if (status == InstallStatus::completesAtNextStart) RetryUnfinishedChange();
  if (status == InstallStatus::installed) {
    UseCommittedFiles();
    message = "validated and saved; reloading BACnet/SC TLS";
  }
  return HttpStatusOf(status);
}

bool HubCertificates::UploadSlotPath(std::string_view slot, std::string& path) const {
  path = CertFilePath(CertSlotFileInstance(slot));
  return !path.empty();
}

std::string HubCertificates::CertFilePath(uint32_t file) const {
  // An empty path is passed on untouched, because `UploadSlotPath` takes it to mean that there is
  // no such slot.
  const std::string path = stage_.InstalledPath(file);
  return path.empty() ? path : CertLayout::DisplayPath(paths_.folder, path);
}
