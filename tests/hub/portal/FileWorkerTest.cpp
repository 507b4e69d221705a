/*
 * Tests work that runs on a thread of its own while the loop calls Service, which takes the steps
 * handed over and tells when the work has ended.
 */
#include "hub/portal/setup/FileWorker.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace {

bool ServiceUntilEnded(FileWorker& worker) {
  // Gives up after 5000 tries of at least 1 ms each, so work that never ends gives false.
  for (int tries = 0; tries < 5000; ++tries) {
    if (worker.Service()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

TEST(FileWorker, WorksAwayFromTheLoopOneAtATimeAndTakesItsStepsOnTheLoop) {
  FileWorker worker;
  std::promise<void> letGo;
  std::shared_future<void> goOn = letGo.get_future().share();
  std::thread::id workedOn;
  std::thread::id steppedOn;
  ASSERT_TRUE(worker.Start([&](FileWorker& self) {
    workedOn = std::this_thread::get_id();
    goOn.wait();
    EXPECT_TRUE(self.OnMainThread([&] { steppedOn = std::this_thread::get_id(); }));
  }));
  // The work waits for letGo, so it is still going during these three checks.
  EXPECT_TRUE(worker.Busy());
  EXPECT_FALSE(worker.Start([](FileWorker&) {}));
  EXPECT_FALSE(worker.Service());

  letGo.set_value();
  ASSERT_TRUE(ServiceUntilEnded(worker));
  EXPECT_NE(workedOn, std::this_thread::get_id());
  EXPECT_EQ(steppedOn, std::this_thread::get_id());
  EXPECT_FALSE(worker.Busy());
  EXPECT_TRUE(worker.Start([](FileWorker&) {}));
  EXPECT_TRUE(ServiceUntilEnded(worker));
}

// As when the server stops with an answer still being worked out: nobody takes the step any more.
TEST(FileWorker, EndsWorkThatWaitsForAStepWhenDestroyed) {
  std::promise<bool> stepped;
  {
    // Nothing calls Service here, so the destructor has to end the wait. The promise is declared
    // outside because the work still sets it then.
    FileWorker worker;
    ASSERT_TRUE(worker.Start([&](FileWorker& self) { stepped.set_value(self.OnMainThread([] {})); }));
  }
  EXPECT_FALSE(stepped.get_future().get());
}

}  // namespace
