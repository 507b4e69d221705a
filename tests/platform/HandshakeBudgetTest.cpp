/*
 * Moves a clock and a count of time used by hand, to check that a flight's cost sets the rest
 * after it.
 */
#include "platform/net/HandshakeBudget.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

TEST(HandshakeBudget, RestsAsLongAsEachFlightTookOnItsOwnClock) {
  std::chrono::steady_clock::time_point now{};
  std::chrono::microseconds used{};
  HandshakeBudget budget([&] { return now; }, [&] { return used; });
  EXPECT_TRUE(budget.MayHandshake());
  // Only `used` moves here, so the rest runs from 0 to 3 ms: refused at 2, allowed at 3.
  budget.Spend([&] { used += 3ms; });
  EXPECT_FALSE(budget.MayHandshake());
  EXPECT_EQ(budget.Rest(), 3ms);
  now += 2ms;
  EXPECT_FALSE(budget.MayHandshake());
  now += 1ms;
  EXPECT_TRUE(budget.MayHandshake());
  EXPECT_EQ(budget.Rest(), 0ms);
  // One that cost nothing rests for nothing.
  budget.Spend([] {});
  EXPECT_TRUE(budget.MayHandshake());
}

}  // namespace
