#include "hub/app/TlsReloader.h"

#include <algorithm>

#include "common/Log.h"
#include "common/Text.h"
#include "common/TimeText.h"
#include "platform/FileReading.h"

namespace {

constexpr std::chrono::seconds kRevocationCheckPeriod{5};
constexpr std::chrono::seconds kRetryDelay{30};
// What an operator has to fetch the CA's next list, as the TLS set-up and the checklist count it.
constexpr std::chrono::hours kLastDay{24};

}  // namespace

void TlsReloader::WatchRevocationList(std::string path, TimePoint now) {
  revocationListPath_ = std::move(path);
  revocationStamp_ = FileStamp(revocationListPath_);
  lastRevocationCheck_ = now;
  ReadRevocationList();
  LookForUnreadLists();
}

void TlsReloader::Service(TimePoint now) {
  if (now - lastRevocationCheck_ >= kRevocationCheckPeriod) {
    lastRevocationCheck_ = now;
    CheckRevocationList();
    WarnOfExpiredLists();
    LookForUnreadLists();
  }
  if (!tlsReloadPending_ || now < nextAttempt_ || (filesBeingSaved_ && filesBeingSaved_())) return;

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

// A list that is in its last day, or has run out, by the time it is read is reported by the TLS set-up that loads it.
void TlsReloader::ReadRevocationList() {
  revocation_ = CertStore::ReadRevocationFile(revocationListPath_);
  const auto now = wallClock_();
  lastDayReported_.clear();
  expiryReported_.clear();
  for (const CertStore::RevocationListDates& list : revocation_.lists) {
    lastDayReported_.push_back(list.nextUpdate && *list.nextUpdate - now < kLastDay);
    expiryReported_.push_back(list.nextUpdate && *list.nextUpdate <= now);
  }
}

// In the words of the TLS set-up, which says it when it loads such a list.
void TlsReloader::WarnOfLastDay(const CertStore::RevocationListDates& list) const {
  Log(LogLevel::warning, "SC revocation: CRL from \"%s\" in \"%s\", next update %s%s", LogSafeText(list.issuer).c_str(),
      revocationListPath_.c_str(),
      DateTimeText(std::chrono::system_clock::to_time_t(*list.nextUpdate), /*withSeconds=*/true).c_str(),
      CertStore::kListDueWithinADay);
}

// The lists were read when they changed: a pass only compares their dates with the clock.
void TlsReloader::WarnOfExpiredLists() {
  const auto now = wallClock_();
  for (size_t index = 0; index < revocation_.lists.size(); ++index) {
    const CertStore::RevocationListDates& list = revocation_.lists[index];
    if (!lastDayReported_[index] && list.nextUpdate && *list.nextUpdate > now && *list.nextUpdate - now < kLastDay) {
      lastDayReported_[index] = true;
      WarnOfLastDay(list);
    }
    if (expiryReported_[index] || !list.nextUpdate || *list.nextUpdate > now) continue;
    expiryReported_[index] = true;
    Log(LogLevel::warning,
        "SC revocation: the list from \"%s\" in \"%s\" has EXPIRED (its next update was due %s) - the hub now refuses "
        "every device that connects, of that CA or of a CA below it; devices already connected stay until they "
        "reconnect. Install the CA's current list, or remove the file.",
        LogSafeText(list.issuer).c_str(), revocationListPath_.c_str(),
        DateTimeText(std::chrono::system_clock::to_time_t(*list.nextUpdate), /*withSeconds=*/true).c_str());
  }
}

// A list saved beside the file, as the CA named it, is told once, and again when it changes: the hub does not read it.
void TlsReloader::LookForUnreadLists() {
  std::vector<CertStore::UnreadRevocationList> found =
      CertStore::FindUnreadRevocationLists(revocationListPath_, lookedAtFiles_);
  for (const CertStore::UnreadRevocationList& list : found) {
    const bool told = std::ranges::any_of(unreadLists_, [&list](const CertStore::UnreadRevocationList& known) {
      return known.path == list.path && known.stamp == list.stamp;
    });
    if (told) continue;
    Log(LogLevel::warning, "SC revocation: %s, so %s. %s", LogSafeText(list.Text(revocationListPath_)).c_str(),
        revocation_.present ? "those lists are not used" : "the hub does not check revocation",
        LogSafeText(list.Fix(revocationListPath_, revocation_.present)).c_str());
  }
  unreadLists_ = std::move(found);
}
