#include "platform/FreedMemory.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

constexpr size_t kMiB = 1 << 20;

TEST(FreedMemory, GivesBackOnceMuchMoreLiesFreeThanAfterItLastDid) {
  std::chrono::steady_clock::time_point now{};
  size_t free = 2 * kMiB;
  int givenBack = 0;
  FreedMemory memory([&] { return now; }, [&] { return free; }, [&] { ++givenBack; });
  const auto checkAfter = [&](std::chrono::seconds wait, size_t nowFree) {
    now += wait;
    free = nowFree;
    memory.Service();
    return givenBack;
  };

  EXPECT_EQ(checkAfter(0s, 2 * kMiB), 0);
  EXPECT_EQ(checkAfter(10s, 17 * kMiB), 0);
  EXPECT_EQ(checkAfter(9s, 80 * kMiB), 0);  // It looks only every 10 s.
  EXPECT_EQ(checkAfter(1s, 80 * kMiB), 1);
  // What it gave back stays free as the allocator counts it: only as much again freed makes it give back again.
  EXPECT_EQ(checkAfter(10s, 90 * kMiB), 1);
  EXPECT_EQ(checkAfter(10s, 30 * kMiB), 1);
  EXPECT_EQ(checkAfter(10s, 46 * kMiB), 2);
}

}  // namespace
