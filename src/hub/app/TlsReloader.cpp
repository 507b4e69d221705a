#include "hub/app/TlsReloader.h"

#include "common/Log.h"
#include "common/Text.h"
#include "common/TimeText.h"
#include "platform/FileReading.h"

namespace {

constexpr std::chrono::seconds kRevocationCheckPeriod{5};
constexpr std::chrono::seconds kRetryDelay{30};

}  // namespace

void TlsReloader::WatchRevocationList(std::string path, TimePoint now) {
  revocationListPath_ = std::move(path);
  revocationStamp_ = FileStamp(revocationListPath_);
  lastRevocationCheck_ = now;
  ReadRevocationList();
}

void TlsReloader::Service(TimePoint now) {
  if (now - lastRevocationCheck_ >= kRevocationCheckPeriod) {
    lastRevocationCheck_ = now;
    CheckRevocationList();
    WarnOfExpiredLists();
  }
  if (!tlsReloadPending_ || now < nextAttempt_) return;

  tlsReloadPending_ = false;
  // A reload asked for while this one readied the files is this one.
  if (reloadTls_()) {
    tlsReloadPending_ = false;
    return;
  }
  RequestReload();
  nextAttempt_ = now + kRetryDelay;
}

void TlsReloader::CheckRevocationList() {
  std::string stamp = FileStamp(revocationListPath_);
  if (stamp == revocationStamp_) return;

  Log(LogLevel::info, "SC revocation: \"%s\" %s - reloading BACnet/SC TLS; devices reconnect, revoked ones are refused",
      revocationListPath_.c_str(), stamp.empty() ? "removed" : "changed");
  revocationStamp_ = std::move(stamp);
  ReadRevocationList();
  RequestReload();
}

// A list that has run out by the time it is read is reported by the TLS set-up that loads it.
void TlsReloader::ReadRevocationList() {
  revocation_ = CertStore::ReadRevocationFile(revocationListPath_);
  const auto now = wallClock_();
  expiryReported_.clear();
  for (const CertStore::RevocationListDates& list : revocation_.lists) {
    expiryReported_.push_back(list.nextUpdate && *list.nextUpdate <= now);
  }
}

void TlsReloader::WarnOfExpiredLists() {
  const auto now = wallClock_();
  for (size_t index = 0; index < revocation_.lists.size(); ++index) {
    const CertStore::RevocationListDates& list = revocation_.lists[index];
    if (expiryReported_[index] || !list.nextUpdate || *list.nextUpdate > now) continue;
    expiryReported_[index] = true;
    Log(LogLevel::warning,
        "SC revocation: the list from \"%s\" in \"%s\" has EXPIRED (its next update was due %s) - the hub now refuses "
        "every device of that CA that connects; devices already connected stay until they reconnect. Install the CA's "
        "current "
        "list, or remove the file.",
        LogSafeText(list.issuer).c_str(), revocationListPath_.c_str(),
        DateTimeText(std::chrono::system_clock::to_time_t(*list.nextUpdate), /*withSeconds=*/true).c_str());
  }
}
