#include "platform/net/PollList.h"

#include <gtest/gtest.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "platform/Descriptor.h"

namespace {

using namespace std::chrono_literals;

// A wait that should return at once is given an hour, and so fails by the test's time-out.
constexpr std::chrono::milliseconds kForever = 1h;

bool SleepsWholeTimeout(PollList& list) {
  const auto start = std::chrono::steady_clock::now();
  list.SocketWait(15ms, false);
  return std::chrono::steady_clock::now() - start >= 15ms;
}

TEST(PollList, SleepsWhenThereIsNothingToWatch) {
  const Descriptor ready(eventfd(1, 0));
  PollList list;
  EXPECT_TRUE(SleepsWholeTimeout(list));

  list.SetPollDescriptor(ready.Get(), POLLIN);
  list.SetPollDescriptor(ready.Get(), POLLPRI);
  EXPECT_TRUE(SleepsWholeTimeout(list));

  list.SetPollDescriptor(ready.Get(), POLLIN);
  list.SocketWait(kForever, false);
  list.RemovePollDescriptor(ready.Get());
  EXPECT_TRUE(SleepsWholeTimeout(list));
}

TEST(PollList, BreaksAStreakOfReadyWaitsUnlessTrafficFlows) {
  const Descriptor ready(eventfd(1, 0));
  PollList list;
  list.SetPollDescriptor(ready.Get(), POLLIN);

  for (int wait = 0; wait < 100; ++wait) list.SocketWait(kForever, false);
  EXPECT_TRUE(SleepsWholeTimeout(list));
  for (int wait = 0; wait < 100; ++wait) list.SocketWait(kForever, false);
  list.SocketWait(kForever, true);

  // A wait with nothing to watch sleeps too, and the streak starts again after it. The wait above began one.
  for (int wait = 1; wait < 99; ++wait) list.SocketWait(kForever, false);
  list.RemovePollDescriptor(ready.Get());
  list.SocketWait(0ms, false);
  list.SetPollDescriptor(ready.Get(), POLLIN);
  list.SocketWait(kForever, false);
  EXPECT_FALSE(SleepsWholeTimeout(list));
}

// A flood that keeps one context's descriptor ready must not hold up the other's frames for the whole time-out.
TEST(PollList, StillWakesForTheOthersWhileADescriptorThatStaysReadyRests) {
  const Descriptor busy(eventfd(1, 0));
  const Descriptor quiet(eventfd(0, 0));
  PollList list;
  list.SetPollDescriptor(busy.Get(), POLLIN);
  list.SetPollDescriptor(quiet.Get(), POLLIN);

  for (int wait = 0; wait < 100; ++wait) list.SocketWait(kForever, false);
  EXPECT_TRUE(SleepsWholeTimeout(list));
  for (int wait = 0; wait < 100; ++wait) list.SocketWait(kForever, false);
  const uint64_t one = 1;
  ASSERT_EQ(write(quiet.Get(), &one, sizeof one), static_cast<ssize_t>(sizeof one));
  EXPECT_TRUE(list.SocketWait(1min, false));
}

TEST(PollList, ForgetsADescriptorThatWasClosed) {
  Descriptor closed(eventfd(1, 0));
  PollList list;
  list.SetPollDescriptor(closed.Get(), POLLIN);
  closed.Reset();

  list.SocketWait(kForever, false);
  EXPECT_TRUE(SleepsWholeTimeout(list));
}

}  // namespace
