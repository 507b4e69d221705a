#pragma once

#include <chrono>
#include <functional>
#include <string>

/// Decides when BACnet/SC takes up new certificate files: on request, and when the revocation list has changed.
class TlsReloader {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  /// `reloadTls` says whether it succeeded.
  explicit TlsReloader(std::function<bool()> reloadTls) : reloadTls_(std::move(reloadTls)) {}

  /// Takes the revocation list as it is now for the one in use.
  void WatchRevocationList(std::string path, TimePoint now);

  /// The reload happens in the next `Service`, outside the callback that asks for it.
  void RequestReload() { tlsReloadPending_ = true; }

  void Service(TimePoint now);

 private:
  void CheckRevocationList();

  std::function<bool()> reloadTls_;
  std::string revocationListPath_;
  std::string revocationStamp_;
  TimePoint lastRevocationCheck_;
  TimePoint nextAttempt_;
  bool tlsReloadPending_ = false;
};
