#include "hub/app/TlsReloader.h"

#include "common/Log.h"
#include "platform/FileReading.h"

namespace {

constexpr std::chrono::seconds kRevocationCheckPeriod{5};
constexpr std::chrono::seconds kRetryDelay{30};

}  // namespace

void TlsReloader::WatchRevocationList(std::string path, TimePoint now) {
  revocationListPath_ = std::move(path);
  revocationStamp_ = FileStamp(revocationListPath_);
  lastRevocationCheck_ = now;
}

void TlsReloader::Service(TimePoint now) {
  if (now - lastRevocationCheck_ >= kRevocationCheckPeriod) {
    lastRevocationCheck_ = now;
    CheckRevocationList();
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
  RequestReload();
}
