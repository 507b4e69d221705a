#include "hub/certs/PendingKeyMaker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>

namespace {

using CertStore::KeyRequestOrder;
using CertStore::KeyRequestResult;

// Work that runs only once the test lets it go on, and says which thread ran it.
struct HeldWork {
  KeyRequestResult operator()(const KeyRequestOrder& order) {
    ranOn.set_value(std::this_thread::get_id());
    goOn.wait();
    return {.made = true, .message = order.keyPassword, .notes = {"a note"}};
  }
  void Release() {
    std::call_once(released, [this] { letGo.set_value(); });
  }

  std::promise<void> letGo;
  std::shared_future<void> goOn = letGo.get_future().share();
  std::once_flag released;
  std::promise<std::thread::id> ranOn;
};

// Lets the work go on at the end of a test that failed before it did, so that the maker can be destroyed.
struct ReleaseAtEnd {
  ~ReleaseAtEnd() { work.Release(); }
  HeldWork& work;
};

std::optional<KeyRequestResult> ResultOnceDone(PendingKeyMaker& maker) {
  for (int tries = 0; tries < 5000; ++tries) {
    if (auto result = maker.TakeResult()) return result;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return std::nullopt;
}

TEST(PendingKeyMaker, MakesOneAtATimeAwayFromTheCallerAndHandsItTheResult) {
  HeldWork work;
  PendingKeyMaker maker([&](const KeyRequestOrder& order) { return work(order); });
  const ReleaseAtEnd release{work};
  EXPECT_FALSE(maker.Busy());
  ASSERT_TRUE(maker.Start({.map = {}, .keyPassword = "first"}));
  EXPECT_NE(work.ranOn.get_future().get(), std::this_thread::get_id());

  // However often it is asked meanwhile, nothing more is started, and nothing is handed over before the end.
  for (int asked = 0; asked < 3; ++asked) EXPECT_FALSE(maker.Start({.map = {}, .keyPassword = "second"}));
  EXPECT_TRUE(maker.Busy());
  EXPECT_FALSE(maker.TakeResult());

  work.Release();
  const std::optional<KeyRequestResult> result = ResultOnceDone(maker);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->message, "first");
  EXPECT_EQ(result->notes, std::vector<std::string>{"a note"});
  EXPECT_FALSE(maker.Busy());
  EXPECT_FALSE(maker.TakeResult());  // once
}

// The hub waits at its stop, so that no pending key is left without its request.
TEST(PendingKeyMaker, WaitingEndsTheWorkButKeepsItsResultForTheLoop) {
  std::atomic<bool> ended = false;
  {
    PendingKeyMaker maker([&](const KeyRequestOrder&) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      ended = true;
      return KeyRequestResult{.made = false, .message = "could not", .notes = {}};
    });
    ASSERT_TRUE(maker.Start({}));
    maker.Wait();
    EXPECT_TRUE(ended);
    EXPECT_TRUE(maker.Busy());
    EXPECT_FALSE(maker.Start({}));
    const std::optional<KeyRequestResult> result = maker.TakeResult();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->message, "could not");

    ended = false;
    ASSERT_TRUE(maker.Start({}));
  }  // destroyed while it works
  EXPECT_TRUE(ended);
}

}  // namespace
