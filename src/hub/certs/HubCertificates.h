#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "hub/certs/CertLayout.h"
#include "hub/certs/PendingKeyMaker.h"
#include "hub/certs/Stage.h"
#include "hub/certs/tools/CariResponse.h"
#include "platform/FileLock.h"

// The certificates of a running hub: readies the folder at start-up, owns the stage, and takes what the web pages
// upload. Main thread only.
class HubCertificates {
 public:
  struct Settings {
    std::string folder;
    uint32_t deviceInstance = 0;
    std::string keyPassword;  // empty when none is configured
    bool mayPrompt = false;   // whether the key's password may be asked for on the console
    std::string hubUri;       // names the hub in requests made over BACnet
  };

  // Names what to call when a committed change needs TLS to be reloaded.
  void OnTlsReloadWanted(std::function<void()> request) { requestTlsReload_ = std::move(request); }

  // Keeps a second hub off the folder for as long as this one runs. False, with an error logged, when another hub
  // holds it.
  bool ClaimFolder(const std::string& folder);

  // Finds the folder, unlocks the key, finishes an interrupted change and builds the trust bundle. Problems are
  // logged; the hub runs on so that they can be put right from its web page.
  void Open(const Settings& settings);

  const CertLayout::HubCertPaths& Paths() const { return paths_; }
  CertStore::Stage& Stage() { return stage_; }
  const CertStore::Stage& Stage() const { return stage_; }

  // The file of issuers for TLS to trust: the bundle, or the first issuer file until a bundle could be built. Read it
  // again for each TLS reload.
  const std::string& TrustedIssuersPath() const { return haveBundle_ ? paths_.trustedIssuers : paths_.issuer1; }

  // To run before TLS reads the folder: finishes a change that stopped part-way, and keeps other commits out while
  // `hold` lives. False, with the reason, when TLS must not read the folder now, as while a new key is being made; the
  // running TLS stays as it is.
  bool ReadyForTls(FileLock& hold, std::string& reason);

  // Has a new pending key and its request made, away from the main loop. False, with the reason, when they cannot
  // be, or while earlier ones are still being made.
  bool StartKeyRequest(std::string& message);
  // From `StartKeyRequest` until its result is taken: the pending key and the request may be changing, so nothing
  // may read or commit them.
  bool MakingKeyRequest() const { return keyMaker_.Busy(); }
  // The result once they are made, with what was put right on the way logged.
  std::optional<CertStore::KeyRequestResult> TakeKeyRequestResult();
  // Until a key in the making is done; its result is then taken as usual.
  void WaitForKeyRequest() { keyMaker_.Wait(); }

  // Drops, with a warning, a change that was staged over BACnet and then left alone for `timeout`.
  void ExpireStage(std::chrono::seconds timeout);

  // What TLS serves: the digest of the folder's files (CertLayout::TlsFilesDigest) when it last set itself up from
  // them, and when. Files replaced by hand are read only at a restart or a change of the revocation list, so until
  // then the folder may hold others than those in use.
  struct ServedFiles {
    std::string digest;  // empty until TLS has been set up
    std::chrono::system_clock::time_point since;
  };
  // To follow each TLS set-up that succeeded.
  void RecordServedFiles(std::chrono::system_clock::time_point now) {
    servedFiles_ = {CertLayout::TlsFilesDigest(paths_), now};
  }
  const ServedFiles& Served() const { return servedFiles_; }

  // To follow every commit: rebuilds the trust bundle and asks for a TLS reload.
  void UseCommittedFiles();

  // To follow a commit that is decided but not all in place: the TLS reload that it asks for finishes the change first,
  // and is tried again until it can.
  void RetryUnfinishedChange() {
    if (requestTlsReload_) requestTlsReload_();
  }

  // Each gives an HTTP status and a message, and leaves nothing of its own staged.
  int InstallResponseHook(const CertTool::ResponseFiles& files, std::string& message);
  // What `InstallResponseHook` would answer, found by the same checks, with nothing written.
  int CheckResponseHook(const CertTool::ResponseFiles& files, std::string& message);
  int StageUploadHook(std::string_view slot, std::string_view body, std::string& message);

  // The path to show for an upload slot. False for a name that is not a slot.
  bool UploadSlotPath(std::string_view slot, std::string& path) const;

  // A File's path relative to the certificate folder; empty for an unknown File.
  std::string CertFilePath(uint32_t file) const;

 private:
  void DetectLayout(const Settings& settings);
  void UnlockKey(const Settings& settings);
  void MapFiles(const Settings& settings);
  void RepairFolder(const Settings& settings);
  bool FinishInterruptedChange(std::string& reason);
  void TellUnreadIssuer();
  bool WaitsForKeyRequest(std::string& message) const;

  std::function<void()> requestTlsReload_;
  CertLayout::HubCertPaths paths_;
  CertStore::Stage stage_;
  bool haveBundle_ = false;
  ServedFiles servedFiles_;
  FileLock running_;
  std::string reportedProblem_;       // why an interrupted change could not be finished, as last logged
  std::string reportedUnreadIssuer_;  // the issuer file left out of the trust bundle, as last logged
  PendingKeyMaker keyMaker_;          // last, so that it is waited for first
};
