/*
 * Runs real lookups on their own threads and polls for each answer, because TakeAnswer returns at
 * once whether or not one has come. One test takes answers, the other drops lookups early and
 * waits for the count of unfinished ones to fall to zero.
 */
#include "platform/net/HostLookup.h"

#include <gmock/gmock.h>

#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;
using testing::AnyOf;
using testing::Contains;

// After 30 s it returns no addresses and an error text, so a stuck lookup cannot hang the run.
HostLookup::Answer AwaitAnswer(HostLookup& lookup) {
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  for (;;) {
    if (std::optional<HostLookup::Answer> answer = lookup.TakeAnswer()) return *answer;
    if (std::chrono::steady_clock::now() > deadline) return {{}, "no answer in 30 s"};
    std::this_thread::sleep_for(1ms);
  }
}

TEST(HostLookup, AnswersOnceFromItsThread) {
  const std::unique_ptr<HostLookup> lookup = HostLookup::Start("localhost", 4443);
  const HostLookup::Answer answer = AwaitAnswer(*lookup);
  EXPECT_THAT(answer.found, Contains(AnyOf("127.0.0.1", "::1"))) << answer.error;
  EXPECT_FALSE(lookup->TakeAnswer());

  // The temporary lookup lives until the end of this full expression, so it outlasts the wait.
  const HostLookup::Answer none = AwaitAnswer(*HostLookup::Start("", 4443));
  EXPECT_TRUE(none.found.empty());
  EXPECT_FALSE(none.error.empty());
}

// A hub that stops, or a dial given up, drops its lookup while the thread still waits for the resolver.
TEST(HostLookup, ALookupDroppedBeforeItsAnswerLeavesItsThreadSafe) {
  for (int round = 0; round < 50; ++round) HostLookup::Start("localhost", 4443).reset();
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (HostLookup::Unfinished() != 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(HostLookup::Unfinished(), 0U);
}

}  // namespace
