/*
 * Checks the limiter with made-up times, so that an hour passes without waiting, and reads each
 * answer as the name of the refusing limit.
 */
#include "hub/http/RateLimiter.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// The name of the limit that refuses, or "" when none does.
std::string_view Ask(RateLimiter& limiter, const std::string& address, std::chrono::milliseconds time) {
  std::string_view limit;
  limiter.Allow(address, TokenBucket::TimePoint(time), limit);
  return limit;
}

TEST(RateLimiter, AllowsABurstThenRefillsWithoutLosingOrHoardingTokens) {
  RateLimiter limiter({.perClient = 5, .total = 30});
  for (const std::chrono::milliseconds start : {0h, 1h}) {
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Ask(limiter, "a", start), "");
    // Five a minute is a token every 12 s: refusals in between must not lose the part gathered,
    // and an hour's rest fills up to 5, no further.
    for (auto waited = 0s; waited < 12s; waited += 3s) EXPECT_EQ(Ask(limiter, "a", start + waited), "per-client");
    EXPECT_EQ(Ask(limiter, "a", start + 12s), "");
    EXPECT_EQ(Ask(limiter, "a", start + 12s), "per-client");
  }
}

TEST(RateLimiter, OneGreedyClientDoesNotUseUpTheTotal) {
  RateLimiter limiter({.perClient = 1, .total = 2});
  // Nine of these are refused and must cost the total nothing: b needs its second token.
  for (int i = 0; i < 10; ++i) Ask(limiter, "greedy", 0s);
  EXPECT_EQ(Ask(limiter, "b", 0s), "");
  EXPECT_EQ(Ask(limiter, "c", 0s), "total");
}

TEST(RateLimiter, AnIpv6HostIsOneClientAcrossItsSlash64) {
  RateLimiter limiter({.perClient = 1, .total = 10});
  EXPECT_EQ(Ask(limiter, "2001:db8::1", 0s), "");
  EXPECT_EQ(Ask(limiter, "2001:db8::2", 0s), "per-client");
  EXPECT_EQ(Ask(limiter, "2001:db8:0:1::2", 0s), "");
}

TEST(RateLimiter, AFullTableTakesANewClientOnlyOnceOthersAreIdle) {
  RateLimiter limiter({.perClient = 1, .total = 1000});
  for (int i = 0; i < 256; ++i) Ask(limiter, std::to_string(i), 0s);
  // 256 clients fill the table, so late has no place and passes twice despite the limit of 1; by
  // 60 s their tokens are back and it gets one.
  EXPECT_EQ(Ask(limiter, "late", 59s), "");
  EXPECT_EQ(Ask(limiter, "late", 59s), "");
  EXPECT_EQ(Ask(limiter, "late", 60s), "");
  EXPECT_EQ(Ask(limiter, "late", 60s), "per-client");
}

}  // namespace
