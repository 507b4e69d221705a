#include "common/ConnectionRate.h"

#include <algorithm>
#include <string>

#include "common/Log.h"
#include "common/SourceNetwork.h"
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
  nextSweep_ = {};
}

ConnectionRate::Verdict ConnectionRate::Check(const std::string& address, TimePoint now) {
  if (perAddressRate_ != 0) {
    TokenBucket* bucket = BucketOf(SourceNetwork(address), now);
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

// Null when the table is full of addresses in use: the total rate alone must then hold the newcomer back. Sources that
// each come once would otherwise have every attempt look at the whole table: after a look, the next waits until the
// first of the entries that stayed can have become idle.
ConnectionRate::TokenBucket* ConnectionRate::BucketOf(const std::string& address, TimePoint now) {
  if (addressBuckets_.size() >= kMostTrackedAddresses && !addressBuckets_.contains(address)) {
    if (now < nextSweep_) return nullptr;
    nextSweep_ = TimePoint::max();
    std::erase_if(addressBuckets_, [this, now](const auto& entry) {
      const TimePoint idleAt = *entry.second.lastRefill + kTimeToFillBucket;
      nextSweep_ = now >= idleAt ? nextSweep_ : std::min(nextSweep_, idleAt);
      return now >= idleAt;
    });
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
      "%s; see %s%s)%s";
  // What the setting alone does not say: devices behind a NAT or a forward all arrive from its one address, and an
  // IPv6 source is its whole /64, which every device of one IPv6 network has its addresses in.
  const std::string source = SourceNetwork(address);
  const bool isNetwork = source.ends_with("/64");
  const std::string shared =
      total ? std::string()
            : " - every connection from " + (isNetwork ? source + ", the /64 of " + address + "," : address) +
                  " counts against this one limit, so devices " +
                  (isNetwork ? "on that IPv6 network, as those behind one address (a NAT, a TCP forward), "
                             : "behind one address (a NAT, a TCP forward) ") +
                  "share it: raise " + std::string(option).substr(2) + " above the number of them that connect at once";
  const QVRLog::LogSender sender(address);
  LogFromPeerAs({port, total ? 1U : 0U, kLine}, &sender, LogLevel::warning, kLine, port, address.c_str(),
                listenUri.c_str(), total ? "total" : "per-address", total ? totalRate_ : perAddressRate_, skipped,
                option, total ? "-total" : "", shared.c_str());
}
