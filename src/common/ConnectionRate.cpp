#include "common/ConnectionRate.h"

#include <algorithm>

#include "common/Log.h"
#include "log/LogSender.h"

namespace {

constexpr size_t kMostTrackedAddresses = 1024;
constexpr std::chrono::seconds kTimeToFillBucket{1};

}  // namespace

void ConnectionRate::SetRates(uint32_t perAddressRate, uint32_t totalRate) {
  perAddressRate_ = perAddressRate;
  totalRate_ = totalRate;
  totalBucket_ = {};
  addressBuckets_.clear();
}

ConnectionRate::Verdict ConnectionRate::Check(const std::string& address, TimePoint now) {
  if (perAddressRate_ != 0) {
    TokenBucket* bucket = BucketOf(address, now);
    if (bucket && !bucket->Take(perAddressRate_, now)) return Verdict::perAddressLimit;
  }
  if (totalRate_ != 0 && !totalBucket_.Take(totalRate_, now)) return Verdict::totalLimit;
  return Verdict::admitted;
}

bool ConnectionRate::TokenBucket::Take(uint32_t rate, TimePoint now) {
  const std::chrono::duration<double> elapsed = lastRefill ? now - *lastRefill : kTimeToFillBucket;
  tokens = std::min<double>(rate, tokens + rate * elapsed.count());
  lastRefill = now;
  if (tokens < 1) return false;
  tokens -= 1;
  return true;
}

// Null when the table is full of addresses in use: the total rate alone must then hold the newcomer back.
ConnectionRate::TokenBucket* ConnectionRate::BucketOf(const std::string& address, TimePoint now) {
  if (addressBuckets_.size() >= kMostTrackedAddresses && !addressBuckets_.contains(address)) {
    std::erase_if(addressBuckets_,
                  [now](const auto& entry) { return now - *entry.second.lastRefill >= kTimeToFillBucket; });
    if (addressBuckets_.size() >= kMostTrackedAddresses) return nullptr;
  }
  return &addressBuckets_[address];
}

// A peer can try as fast as it likes. The total limit refuses every client, one address's limit only that one:
// neither is counted as the other, nor one port's as another's.
void ConnectionRate::WarnOfRefusal(Verdict verdict, const std::string& address, const std::string& listenUri,
                                   const char* port, const char* option, const char* skipped) const {
  const bool total = verdict == Verdict::totalLimit;
  static constexpr char kLine[] =
      "%s rate limit: refusing a new connection from %s on %s - %s limit of %u attempt(s)/sec reached (refused before "
      "%s; see %s%s)";
  const QVRLog::LogSender sender(address);
  LogFromPeerAs({port, total ? 1U : 0U, kLine}, &sender, LogLevel::warning, kLine, port, address.c_str(),
                listenUri.c_str(), total ? "total" : "per-address", total ? totalRate_ : perAddressRate_, skipped,
                option, total ? "-total" : "");
}
