#include "platform/net/TlsKeyUpdates.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/TlsSessionPair.h"

namespace {

using std::chrono::minutes;
using std::chrono::seconds;
using std::chrono::steady_clock;

// The key updates that the server handled, told by the callback that follows the watch.
void CountKeyUpdates(int writing, int, int contentType, const void* octets, size_t length, SSL*, void* count) {
  if (!writing && contentType == SSL3_RT_HANDSHAKE && length > 0 &&
      *static_cast<const uint8_t*>(octets) == SSL3_MT_KEY_UPDATE) {
    ++*static_cast<int*>(count);
  }
}

struct Watched {
  Watched() {
    EXPECT_TRUE(pair.Handshake());
    TlsKeyUpdates::Watch(
        pair.Server(), "192.0.2.7", [this](const std::string& peer) { reports.push_back(peer); },
        [this] { return now; });
    TlsKeyUpdates::Follow(pair.Server(), CountKeyUpdates, &handled);
  }
  // An update and an octet behind it; what the server's read answers.
  int UpdateAndRead(bool requested = true) {
    pair.SendKeyUpdate(requested);
    pair.Send("a");
    char octet;
    return SSL_read(pair.Server(), &octet, 1);
  }

  TlsSessionPair pair;
  steady_clock::time_point now;
  std::vector<std::string> reports;
  int handled = 0;
};

TEST(TlsKeyUpdates, APeerMayAskForAFewAtOnceAndOneAMinuteAfterThose) {
  Watched watched;
  for (unsigned update = 0; update < TlsKeyUpdates::kAtOnce; ++update) ASSERT_EQ(watched.UpdateAndRead(update % 2), 1);
  for (int minute = 0; minute < 3; ++minute) {
    watched.now += minutes(1);
    EXPECT_EQ(watched.UpdateAndRead(minute % 2), 1);
  }
  EXPECT_TRUE(watched.reports.empty());
  EXPECT_FALSE(TlsKeyUpdates::HasEnded(watched.pair.Server()));
  EXPECT_EQ(watched.handled, static_cast<int>(TlsKeyUpdates::kAtOnce) + 3);
}

// Thousands in a row would each cost the read new keys, and the requested ones a write of the hub's own.
TEST(TlsKeyUpdates, APeerThatAsksForMoreIsEndedAtItsNextRecordAndReportedOnce) {
  Watched watched;
  for (unsigned update = 0; update < TlsKeyUpdates::kAtOnce; ++update) ASSERT_EQ(watched.UpdateAndRead(), 1);
  watched.now += seconds(50);  // not yet the next one's minute
  for (int update = 0; update < 100; ++update) {
    watched.pair.SendKeyUpdate(true);
    watched.pair.Send("a");
  }
  char octets[16];
  EXPECT_EQ(SSL_read(watched.pair.Server(), octets, sizeof octets), 0);
  EXPECT_NE(SSL_get_error(watched.pair.Server(), 0), SSL_ERROR_WANT_READ) << "the library must see an end";
  EXPECT_EQ(SSL_read(watched.pair.Server(), octets, sizeof octets), 0);
  EXPECT_TRUE(TlsKeyUpdates::HasEnded(watched.pair.Server()));
  EXPECT_EQ(watched.reports, std::vector<std::string>{"192.0.2.7"});
  EXPECT_EQ(watched.handled, static_cast<int>(TlsKeyUpdates::kAtOnce) + 1) << "only the one that went past the bound";
  EXPECT_GT(watched.pair.ServerUnread(), 0U);
}

TEST(TlsKeyUpdates, ACallbackThatFollowsAnUnwatchedSessionIsItsOwn) {
  TlsSessionPair pair;
  ASSERT_TRUE(pair.Handshake());
  int handled = 0;
  TlsKeyUpdates::Follow(pair.Server(), CountKeyUpdates, &handled);
  for (int update = 0; update < 20; ++update) pair.SendKeyUpdate(false);
  pair.Send("a");
  char octet;
  EXPECT_EQ(SSL_read(pair.Server(), &octet, 1), 1);
  EXPECT_EQ(handled, 20);
  EXPECT_FALSE(TlsKeyUpdates::HasEnded(pair.Server()));
}

}  // namespace
