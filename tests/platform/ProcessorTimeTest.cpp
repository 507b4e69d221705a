#include "platform/ProcessorTime.h"

#include <gtest/gtest.h>

#include <thread>

using namespace std::chrono_literals;

// A limit on the main loop's work must not be spent by a key that another thread makes meanwhile. The busy thread
// ends only once its own time has grown.
TEST(ProcessorTime, CountsOnlyTheCallingThread) {
  const std::chrono::microseconds before = ThreadProcessorTime();
  std::thread busy([] {
    const std::chrono::microseconds start = ThreadProcessorTime();
    while (ThreadProcessorTime() - start < 50ms) {
    }
  });
  busy.join();
  EXPECT_LT(ThreadProcessorTime() - before, 25ms);
}
