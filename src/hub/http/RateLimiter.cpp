#include "hub/http/RateLimiter.h"

#include <algorithm>

#include "common/SourceNetwork.h"

namespace {

constexpr size_t kMaxClients = 256;
constexpr std::chrono::duration<double> kRefillPeriod = std::chrono::minutes(1);

}  // namespace

bool TokenBucket::Take(unsigned perMinute, TimePoint now) {
  const double full = perMinute;
  tokens_ = lastRefill_ ? std::min(full, tokens_ + (now - *lastRefill_) * full / kRefillPeriod) : full;
  lastRefill_ = now;
  if (tokens_ < 1) return false;
  tokens_ -= 1;
  return true;
}

bool TokenBucket::IsIdle(TimePoint now) const { return !lastRefill_ || now - *lastRefill_ >= kRefillPeriod; }

bool RateLimiter::Allow(const std::string& address, TokenBucket::TimePoint now, std::string_view& limitName) {
  TokenBucket* client = BucketOf(SourceNetwork(address), now);
  if (client && !client->Take(rates_.perClient, now)) {
    limitName = "per-client";
    return false;
  }
  if (!total_.Take(rates_.total, now)) {
    limitName = "total";
    return false;
  }
  return true;
}

TokenBucket* RateLimiter::BucketOf(const std::string& address, TokenBucket::TimePoint now) {
  if (const auto known = clients_.find(address); known != clients_.end()) return &known->second;
  if (clients_.size() >= kMaxClients) {
    std::erase_if(clients_, [now](const auto& client) { return client.second.IsIdle(now); });
  }
  return clients_.size() < kMaxClients ? &clients_[address] : nullptr;
}
