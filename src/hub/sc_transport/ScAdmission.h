#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "common/ConnectionRate.h"

/// Decides whether a new TCP connection is worth a TLS handshake: a cap on open sockets, then token buckets for its
/// source address and for all sources together. For every limit 0 means none.
class ScAdmission {
 public:
  using TimePoint = ConnectionRate::TimePoint;
  enum class Verdict { admitted, busy, perAddressLimit, totalLimit };

  void SetSocketCap(uint64_t cap) { socketCap_ = cap; }

  /// In connection attempts a second, which is also the size of a burst.
  void SetRateLimits(uint32_t perAddressRate, uint32_t totalRate) { rate_.SetRates(perAddressRate, totalRate); }

  /// Judges one attempt, records it as a connection event, and warns of refusals: each kind in full once a minute, then
  /// with a count of the rest.
  Verdict Admit(const std::string& address, size_t openSockets, const std::string& listenUri, TimePoint now);

 private:
  void ReportBusy(const std::string& address, size_t openSockets);

  uint64_t socketCap_ = 64;
  ConnectionRate rate_;
};
