#include "hub/certs/HubCertificates.h"

#include "common/HttpStatus.h"
#include "common/Log.h"
#include "hub/certs/Commit.h"
#include "hub/certs/DemoIssuers.h"
#include "hub/certs/HubKeyPassword.h"
#include "hub/certs/Install.h"
#include "hub/certs/Validation.h"
#include "hub/certs/tools/HubRequest.h"

using CertStore::InstallStatus;

namespace {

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
  if (!message.empty()) Log(succeeded ? level : LogLevel::error, "certificates: %s", message.c_str());
}

}  // namespace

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
  Log(LogLevel::info, "certificates: %s layout in \"%s\"%s%s", CertLayout::KindName(paths_), settings.folder.c_str(),
      isCari ? ", hub port folder " : "", paths_.portFolder.c_str());
  if (!paths_.note.empty()) Log(LogLevel::warning, "certificates: %s", paths_.note.c_str());
  if (isCari) return;
  Log(LogLevel::info,
      "certificates: this folder uses an older layout; it keeps working. --migrate-certs copies it into the CARI "
      "layout (ANSI/ASHRAE 135-2024 Annex AA.2) without changing the old files.");
}

void HubCertificates::UnlockKey(const Settings& settings) {
  std::string message;
  const bool usable = LoadHubKeyPassword(paths_.key, settings.keyPassword, settings.mayPrompt, message);
  LogStep(usable, LogLevel::info, message);
}

void HubCertificates::MapFiles(const Settings& settings) {
  CertStore::FileMap map = CertStore::BuildCertFileMap(paths_);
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
  const bool recovered = CertStore::RecoverCommit(stage_.Map(), message);
  LogStep(recovered, LogLevel::warning, message);

  if (CertStore::PublicDemoIssuerInstalled(stage_)) {
    Log(LogLevel::error,
        "certificates: BACnet/SC will NOT start - an issuer certificate in \"%s\" is not safe to trust: %s. The hub is "
        "unreachable over BACnet until a safe issuer is installed.",
        settings.folder.c_str(), CertTool::kPublicDemoIssuerReason);
  }

  const bool keyInPlace = CertStore::FinishPendingKey(stage_.Map(), message);
  LogStep(keyInPlace, LogLevel::warning, message);
}

void HubCertificates::ExpireStage(std::chrono::seconds timeout) {
  if (!stage_.ExpireStage(timeout)) return;
  Log(LogLevel::warning,
      "certificates: dropped the unfinished certificate change made over BACnet - nothing happened to it for %llu "
      "seconds. The certificates in use are unchanged.",
      static_cast<unsigned long long>(timeout.count()));
}

void HubCertificates::UseCommittedFiles() {
  if (std::string message; CertStore::RefreshTrustBundle(stage_, paths_.trustedIssuers, message)) {
    haveBundle_ = true;
  } else {
    Log(LogLevel::error, "could not refresh \"%s\": %s", paths_.trustedIssuers.c_str(), message.c_str());
  }
  if (requestTlsReload_) requestTlsReload_();
}

int HubCertificates::InstallResponseHook(const CertTool::ResponseFiles& files, std::string& message) {
  const InstallStatus status = CertStore::InstallFiles(stage_, files.certificatePem, files.issuerPems, message);
  if (status == InstallStatus::installed) {
    UseCommittedFiles();
    message = "installed; reloading BACnet/SC TLS";
  }
  return HttpStatusOf(status);
}

int HubCertificates::CheckResponseHook(const CertTool::ResponseFiles& files, std::string& message) {
  return HttpStatusOf(CertStore::CheckFiles(stage_, files.certificatePem, files.issuerPems, message));
}

int HubCertificates::StageUploadHook(std::string_view slot, std::string_view body, std::string& message) {
  const uint32_t file = CertSlotFileInstance(slot);
  if (file == CertStore::kCsrFile) {
    if (!CertStore::ReplaceCsr(stage_, file, body, message)) return HttpStatus::kBadRequest;
    message = "certificate signing request replaced";
    return HttpStatus::kOk;
  }

  const InstallStatus status = CertStore::InstallUpload(stage_, file, body, message);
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
  const std::string path = stage_.InstalledPath(file);
  return path.empty() ? path : CertLayout::DisplayPath(paths_.folder, path);
}
