#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "hub/certs/RevocationFile.h"

/// Decides when BACnet/SC takes up new certificate files: on request, and when the revocation list has changed. It
/// also says when a revocation list enters its last day and when it runs out, since from then on every device that
/// connects is refused.
class TlsReloader {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  using WallClock = std::function<std::chrono::system_clock::time_point()>;

  /// `reloadTls` says whether it succeeded.
  explicit TlsReloader(std::function<bool()> reloadTls, WallClock wallClock = std::chrono::system_clock::now)
      : reloadTls_(std::move(reloadTls)), wallClock_(std::move(wallClock)) {}

  /// Takes the revocation list as it is now for the one in use.
  void WatchRevocationList(std::string path, TimePoint now);

  /// The reload happens in the next `Service`, outside the callback that asks for it.
  void RequestReload() { tlsReloadPending_ = true; }

  /// While this says that the files are being saved, for a moment, a reload waits for a later pass.
  void WaitWhile(std::function<bool()> filesBeingSaved) { filesBeingSaved_ = std::move(filesBeingSaved); }

  void Service(TimePoint now);

  /// The revocation-list file as last read: at the start and after each change.
  const CertStore::RevocationFile& RevocationLists() const { return revocation_; }

  /// Revocation lists in the certificate folder under other names, which the hub does not read, as last looked at.
  const std::vector<CertStore::UnreadRevocationList>& UnreadRevocationLists() const { return unreadLists_; }

 private:
  void CheckRevocationList();
  void ReadRevocationList();
  void WarnOfLastDay(const CertStore::RevocationListDates& list) const;
  void WarnOfExpiredLists();
  void LookForUnreadLists();

  std::function<bool()> reloadTls_;
  WallClock wallClock_;
  std::function<bool()> filesBeingSaved_;
  std::string revocationListPath_;
  std::string revocationStamp_;
  CertStore::RevocationFile revocation_;
  // Whether each list of `revocation_` has been told to be in its last day, and below, to have run out.
  std::vector<bool> lastDayReported_;
  std::vector<bool> expiryReported_;  // one for each list of `revocation_`
  std::vector<CertStore::UnreadRevocationList> unreadLists_;
  CertStore::LookedAtFiles lookedAtFiles_;  // what the last look at the folder read
  TimePoint lastRevocationCheck_;
  TimePoint nextAttempt_;
  bool tlsReloadPending_ = false;
};
