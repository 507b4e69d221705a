#include "hub/sc_transport/ScAdmission.h"

#include <algorithm>

#include "common/Log.h"
#include "common/Text.h"
#include "hub/sc_transport/ConnectionEventLog.h"
#include "log/LogSender.h"

namespace {

constexpr size_t kMostTrackedAddresses = 1024;
constexpr std::chrono::seconds kTimeToFillBucket{1};

}  // namespace

void ScAdmission::SetRateLimits(uint32_t perAddressRate, uint32_t totalRate) {
  perAddressRate_ = perAddressRate;
  totalRate_ = totalRate;
  totalBucket_ = {};
  addressBuckets_.clear();
}

ScAdmission::Verdict ScAdmission::Admit(const std::string& address, size_t openSockets, const std::string& listenUri,
                                        TimePoint now) {
  if (socketCap_ != 0 && openSockets >= socketCap_) {
    ReportBusy(address, openSockets);
    return Verdict::busy;
  }
  const Verdict verdict = CheckConnectionRate(address, now);
  if (verdict == Verdict::admitted) {
    RecordConnectionEvent(ScEventKind::kTcp, address, "", "", "TCP connection to " + listenUri);
  } else {
    ReportRateLimit(address, verdict == Verdict::totalLimit, listenUri);
  }
  return verdict;
}

ScAdmission::Verdict ScAdmission::CheckConnectionRate(const std::string& address, TimePoint now) {
  if (perAddressRate_ != 0) {
    TokenBucket* bucket = BucketOf(address, now);
    if (bucket && !bucket->Take(perAddressRate_, now)) return Verdict::perAddressLimit;
  }
  if (totalRate_ != 0 && !totalBucket_.Take(totalRate_, now)) return Verdict::totalLimit;
  return Verdict::admitted;
}

bool ScAdmission::TokenBucket::Take(uint32_t rate, TimePoint now) {
  const std::chrono::duration<double> elapsed = lastRefill ? now - *lastRefill : kTimeToFillBucket;
  tokens = std::min<double>(rate, tokens + rate * elapsed.count());
  lastRefill = now;
  if (tokens < 1) return false;
  tokens -= 1;
  return true;
}

// Null when the table is full of addresses in use: the total rate alone must then hold the newcomer back.
ScAdmission::TokenBucket* ScAdmission::BucketOf(const std::string& address, TimePoint now) {
  if (addressBuckets_.size() >= kMostTrackedAddresses && !addressBuckets_.contains(address)) {
    std::erase_if(addressBuckets_,
                  [now](const auto& entry) { return now - *entry.second.lastRefill >= kTimeToFillBucket; });
    if (addressBuckets_.size() >= kMostTrackedAddresses) return nullptr;
  }
  return &addressBuckets_[address];
}

// A peer can try as fast as it likes: each kind of refusal is written in full once a minute, then counted; the
// connection log keeps every one.
void ScAdmission::ReportBusy(const std::string& address, size_t openSockets) {
  RecordConnectionEvent(ScEventKind::kBusy, address, "", "",
                        Format("the hub already has %zu open BACnet/SC sockets", openSockets));
  LogFromPeer(QVRLog::LogSender(address), LogLevel::warning,
              "SC: refusing a new connection from %s - %zu BACnet/SC sockets are open, the most the hub keeps",
              address.c_str(), openSockets);
}

void ScAdmission::ReportRateLimit(const std::string& address, bool total, const std::string& listenUri) {
  const char* limit = total ? "total" : "per-address";
  RecordConnectionEvent(ScEventKind::kRateLimited, address, "", "",
                        Format("%s limit reached (--sc-rate-limit)", limit));
  // The total limit refuses every client, one address's limit only that one: neither is counted as the other.
  static constexpr char kLine[] =
      "SC rate limit: refusing a new connection from %s on %s - %s limit of %u attempt(s)/sec reached (refused before "
      "the TLS handshake; see --sc-rate-limit%s)";
  const QVRLog::LogSender sender(address);
  LogFromPeerAs({kLine, total ? 1U : 0U, kLine}, &sender, LogLevel::warning, kLine, address.c_str(), listenUri.c_str(),
                limit, total ? totalRate_ : perAddressRate_, total ? "-total" : "");
}
