#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

/// Decides whether a new TCP connection is worth a TLS handshake: a cap on open sockets, then token buckets for its
/// source address and for all sources together. For every limit 0 means none.
class ScAdmission {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  enum class Verdict { admitted, busy, perAddressLimit, totalLimit };

  void SetSocketCap(uint64_t cap) { socketCap_ = cap; }

  /// In connection attempts a second, which is also the size of a burst.
  void SetRateLimits(uint32_t perAddressRate, uint32_t totalRate);

  /// Judges one attempt, records it as a connection event, and warns of refusals: each kind in full once a minute, then
  /// with a count of the rest.
  Verdict Admit(const std::string& address, size_t openSockets, const std::string& listenUri, TimePoint now);

  /// Takes the attempt's tokens, or names the limit that has none left.
  Verdict CheckConnectionRate(const std::string& address, TimePoint now);

 private:
  struct TokenBucket {
    bool Take(uint32_t rate, TimePoint now);

    double tokens = 0;
    std::optional<TimePoint> lastRefill;
  };

  TokenBucket* BucketOf(const std::string& address, TimePoint now);
  void ReportBusy(const std::string& address, size_t openSockets);
  void ReportRateLimit(const std::string& address, bool total, const std::string& listenUri);

  uint64_t socketCap_ = 64;
  uint32_t perAddressRate_ = 0;
  uint32_t totalRate_ = 0;
  TokenBucket totalBucket_;
  std::unordered_map<std::string, TokenBucket> addressBuckets_;
};
