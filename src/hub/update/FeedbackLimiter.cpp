/*
 * Keeps a sliding window of admission times for each source network and one for all senders
 * together. Admit drops expired times, checks both limits and records the time only when neither
 * is reached, so a refused attempt does not lengthen the wait.
 */
#include "hub/update/FeedbackLimiter.h"

#include "common/SourceNetwork.h"

namespace {

constexpr size_t kMaxSendsPerComputer = 3;
constexpr std::chrono::minutes kComputerWindow{10};
constexpr size_t kMaxSendsInTotal = 10;
constexpr std::chrono::minutes kTotalWindow{60};

// Stops at the first time to keep, so the times must be in ascending order.
void PruneTimestamps(std::deque<FeedbackLimiter::TimePoint>& times, FeedbackLimiter::TimePoint oldestKept) {
  while (!times.empty() && times.front() < oldestKept) times.pop_front();
}

}  // namespace

bool FeedbackLimiter::Admit(const std::string& address, TimePoint now) {
  PruneTimestamps(allSends_, now - kTotalWindow);
  ForgetIdleComputers(now);
  if (allSends_.size() >= kMaxSendsInTotal) return false;

  // Looked up after the total check, so that a refusal there adds no empty entry to the table.
  std::deque<TimePoint>& sends = perComputer_[SourceNetwork(address)];
  if (sends.size() >= kMaxSendsPerComputer) return false;
  sends.push_back(now);
  allSends_.push_back(now);
  return true;
}

// Each address that stays has a send in allSends_, so the limit on those bounds the table too.
void FeedbackLimiter::ForgetIdleComputers(TimePoint now) {
  for (auto& [address, sends] : perComputer_) PruneTimestamps(sends, now - kComputerWindow);
  std::erase_if(perComputer_, [](const auto& computer) { return computer.second.empty(); });
}
