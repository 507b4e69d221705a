#include "hub/app/QuickLook.h"

#include <gmock/gmock.h>

namespace {

using namespace std::chrono_literals;

struct QuickLookTest : testing::Test {
  // The main loop's calls: one before each wait, `frames` saying whether frames moved since the last.
  bool Wait(std::chrono::microseconds at, bool frames) {
    return look.BeforeWait(QuickLook::Clock::time_point(at), frames);
  }

  QuickLook look;
};

TEST_F(QuickLookTest, LooksAgainOnlyJustAfterFramesThatComeCloseTogether) {
  EXPECT_FALSE(Wait(10s, true)) << "a first frame after a quiet time";
  EXPECT_FALSE(Wait(10s + 5ms, true)) << "frames 5 ms apart";
  EXPECT_TRUE(Wait(10s + 5ms + 400us, true)) << "frames 0.4 ms apart";
  EXPECT_TRUE(Wait(10s + 5ms + 480us, false));
  EXPECT_FALSE(Wait(10s + 5ms + 500us, false)) << "100 us after the last frames";
  EXPECT_TRUE(Wait(10s + 5ms + 900us, true)) << "the next frames came soon enough";
}

TEST_F(QuickLookTest, SpendsAtMostATenthOfEachSecondLookingInVain) {
  // Frames every 80 us, and each look in between finds nothing for 70 us of them.
  int looks = 0;
  std::chrono::microseconds now = 20s;
  for (; now < 20s + 900ms; now += 80us) {
    Wait(now, true);
    looks += Wait(now + 70us, false);
  }
  EXPECT_NEAR(looks, QuickLook::kMostEachSecond / 70us, 1);
  EXPECT_FALSE(Wait(now, true));
  Wait(21s, true);
  EXPECT_TRUE(Wait(21s + 80us, true)) << "a new second";
}

}  // namespace
