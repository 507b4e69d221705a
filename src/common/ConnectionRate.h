#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

/// Token buckets for the new connections of a listening port, one for each source (its `SourceNetwork`) and one for
/// all of them, checked as a connection arrives, before the handshake that it would cost. A rate is in connection
/// attempts a second, which is also the size of a burst; 0 is no limit.
class ConnectionRate {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  enum class Verdict { admitted, perAddressLimit, totalLimit };

  /// Sets both rates and empties every bucket.
  void SetRates(uint32_t perAddressRate, uint32_t totalRate);

  /// Takes the attempt's tokens, or names the limit that has none left.
  Verdict Check(const std::string& address, TimePoint now);

  /// Warns of a refused attempt, each limit of each port in full once a minute and then counted with the senders: "SC
  /// rate limit: refusing a new connection from ... see --sc-rate-limit-total". `port` ("SC") and `option`
  /// ("--sc-rate-limit") must be literals; `skipped` says what the refusal spared the hub ("the TLS handshake").
  void WarnOfRefusal(Verdict verdict, const std::string& address, const std::string& listenUri, const char* port,
                     const char* option, const char* skipped) const;

 private:
  struct TokenBucket {
    bool Take(uint32_t rate, TimePoint now);

    double tokens = 0;
    std::optional<TimePoint> lastRefill;
  };

  TokenBucket* BucketOf(const std::string& address, TimePoint now);

  uint32_t perAddressRate_ = 0;
  uint32_t totalRate_ = 0;
  TokenBucket totalBucket_;
  std::unordered_map<std::string, TokenBucket> addressBuckets_;
  TimePoint nextSweep_{};  // before it, no entry of a full table can be idle
};
