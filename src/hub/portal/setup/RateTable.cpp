/*
 * Limits attempts over a sliding 60-second window, per SourceNetwork result and in total;
 * IsBlocked only looks, so an attempt counts once Record is called.
 */
#include "hub/portal/setup/RateTable.h"

#include <algorithm>

#include "common/SourceNetwork.h"

namespace CertPortal {
namespace {

constexpr std::chrono::seconds kWindow{60};
constexpr size_t kMaxAddresses = 256;

}  // namespace

bool RateTable::IsBlocked(const std::string& address, TimePoint now) {
  ForgetExpired(now);
  const auto entry = addresses_.find(SourceNetwork(address));
  return total_.size() >= limits_.total || (entry != addresses_.end() && entry->second.size() >= limits_.perAddress);
}

void RateTable::Record(const std::string& peer, TimePoint now) {
  ForgetExpired(now);
  const std::string address = SourceNetwork(peer);
  // A new address at the cap pushes out the one whose latest attempt is oldest. Calling back() is
  // valid here because ForgetExpired has just erased the empty queues.
  if (addresses_.size() >= kMaxAddresses && !addresses_.contains(address)) {
    // The evicted address's attempts still count in the total.
    addresses_.erase(std::ranges::min_element(addresses_, {}, [](const auto& entry) { return entry.second.back(); }));
  }
  addresses_[address].push_back(now);
  total_.push_back(now);
}

// Stops at the first attempt still in the window, so times must be added in order; one exactly 60
// seconds old still counts.
void RateTable::Prune(Attempts& attempts, TimePoint now) {
  while (!attempts.empty() && attempts.front() < now - kWindow) attempts.pop_front();
}

void RateTable::ForgetExpired(TimePoint now) {
  Prune(total_, now);
  for (auto& [address, attempts] : addresses_) Prune(attempts, now);
  std::erase_if(addresses_, [](const auto& entry) { return entry.second.empty(); });
}

}  // namespace CertPortal
