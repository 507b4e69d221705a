#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>

// Holds up to a minute's worth of tokens, and starts full.
class TokenBucket {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  // Refills the bucket, then takes a token if there is a whole one.
  bool Take(unsigned perMinute, TimePoint now);

  // Whether it has been left alone for so long that it is as good as new.
  bool IsIdle(TimePoint now) const;

 private:
  double tokens_ = 0;
  std::optional<TimePoint> lastRefill_;
};

// Limits requests for each client (its `SourceNetwork`), and for all of them together.
class RateLimiter {
 public:
  // Requests a minute.
  struct Rates {
    unsigned perClient;
    unsigned total;
  };

  explicit RateLimiter(Rates rates) : rates_(rates) {}

  // On a refusal `limitName` is "per-client" or "total".
  bool Allow(const std::string& address, TokenBucket::TimePoint now, std::string_view& limitName);

 private:
  // Null when the table is full of active clients: only the total then limits the address.
  TokenBucket* BucketOf(const std::string& address, TokenBucket::TimePoint now);

  Rates rates_;
  std::map<std::string, TokenBucket> clients_;
  TokenBucket total_;
};
