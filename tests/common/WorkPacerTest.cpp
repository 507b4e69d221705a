#include "common/WorkPacer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace std::chrono_literals;

TEST(WorkPacer, LetsCheapRunsGoAndHoldsAnExpensiveOneBackUntilItsCostHasComeBack) {
  using Run = std::pair<std::chrono::microseconds, std::chrono::microseconds>;  // starting after the last, taking
  const struct {
    std::vector<Run> runs;
    std::chrono::microseconds askedAfter;  // from the end of the last run
    bool mayStart;
  } cases[] = {
      {{}, 0us, true},
      {{{0us, 300us}, {100us, 300us}, {100us, 300us}}, 0us, true},  // within the burst
      {{{0us, 20ms}}, 0us, false},
      {{{0us, 20ms}}, 1us, true},     // 9 us of rest bring back 1 us of credit
      {{{0us, 45ms}}, 225ms, false},  // 25 ms of debt
      {{{0us, 45ms}}, 226ms, true},
      {{{0us, 45ms}, {10s, 45ms}}, 225ms, false},  // the credit is kept to the burst
  };
  for (const auto& [runs, askedAfter, mayStart] : cases) {
    SCOPED_TRACE(testing::Message() << runs.size() << " runs, asked after " << askedAfter.count() << " us");
    WorkPacer pacer(9, 20ms);
    WorkPacer::Clock::time_point at{1000s};
    for (const auto& [after, took] : runs) {
      at += after;
      ASSERT_TRUE(pacer.MayStart(at));
      pacer.Ran(at + took, took);
      at += took;
    }
    EXPECT_EQ(pacer.MayStart(at + askedAfter), mayStart);
  }
}

}  // namespace
