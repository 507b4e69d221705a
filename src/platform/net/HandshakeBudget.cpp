#include "platform/net/HandshakeBudget.h"

#include <utility>

#include "platform/ProcessorTime.h"

namespace {

// As long again as the flight took: half of the loop's time. One on P-384 takes some milliseconds.
constexpr int kRestPerCost = 1;

}  // namespace

HandshakeBudget::HandshakeBudget(Clock clock, ProcessorClock used) : clock_(std::move(clock)), used_(std::move(used)) {}

HandshakeBudget& HandshakeBudget::OfMainThread() {
  static HandshakeBudget budget(std::chrono::steady_clock::now, ThreadProcessorTime);
  return budget;
}

std::chrono::steady_clock::duration HandshakeBudget::Rest() const {
  const auto now = clock_();
  return now >= restEnds_ ? std::chrono::steady_clock::duration::zero() : restEnds_ - now;
}

void HandshakeBudget::Charge(std::chrono::microseconds cost) { restEnds_ = clock_() + kRestPerCost * cost; }
