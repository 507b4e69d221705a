#include "platform/net/TlsHeadHold.h"

#include <gtest/gtest.h>
#include <openssl/err.h>

#include <string>

#include "platform/TlsSessionPair.h"

namespace {

constexpr std::string_view kHeadStart = "GET / HTTP/1.1\r\nHost: hub\r\nX-Pad: ";
constexpr int kPadRecords = 100;

// Records that the server took from its source, told by the callback that follows it.
void CountRecords(int writing, int, int contentType, const void*, size_t, SSL*, void* count) {
  if (!writing && contentType == SSL3_RT_HEADER) ++*static_cast<int*>(count);
}

// A session whose head comes in a record, then one record for each octet of a header's value, then its end.
struct HeldSession {
  explicit HeldSession(TlsHeadsWaiting& waiting) {
    EXPECT_TRUE(pair.Handshake());
    TlsHeadHold::Attach(pair.Server(), screen, "192.0.2.7", TlsHeadHold::Clock::now() + std::chrono::seconds(10),
                        waiting);
    TlsKeyUpdates::Follow(pair.Server(), CountRecords, &records);
    pair.Send(kHeadStart);
    for (int octet = 0; octet < kPadRecords; ++octet) pair.Send("a");
    pair.Send("\r\n\r\n");
  }
  // The records that one read of the library's took, and what it answered.
  int Read(int& answer) {
    const int before = records;
    answer = SSL_read(pair.Server(), read, sizeof read);
    return records - before;
  }

  TlsSessionPair pair;
  std::string screened;
  LwsContext::HeadScreen screen = [this](std::string_view head, const std::string&) {
    screened = head;
    return LwsContext::HeadVerdict{};
  };
  int records = 0;
  char read[8192];
};

// Each record costs the loop reads and a decryption, and one behind a key update new keys: a head that came a record
// at a time was read whole in one pass.
TEST(TlsHeadHold, TheHeadsOfAListenerAreReadAFewRecordsAPassAndTheRestWaitsInTheSocket) {
  TlsHeadsWaiting waiting;
  HeldSession first(waiting);
  HeldSession second(waiting);
  int answer = 0;
  for (int read = 0; read < TlsHeadsWaiting::kMostRecordsInOnePass / TlsHeadsWaiting::kMostRecordsOfOneHead; ++read) {
    EXPECT_EQ(first.Read(answer), TlsHeadsWaiting::kMostRecordsOfOneHead);
    EXPECT_EQ(answer, -1);
    EXPECT_EQ(SSL_get_error(first.pair.Server(), answer), SSL_ERROR_WANT_READ) << "the library must wait, not close";
    EXPECT_EQ(ERR_peek_error(), 0U) << "an error left behind would fail the next session's read";
  }
  EXPECT_EQ(second.Read(answer), 0) << "the pass has read as many records as it may";
  EXPECT_EQ(SSL_get_error(second.pair.Server(), answer), SSL_ERROR_WANT_READ);
  EXPECT_GT(second.pair.ServerUnread(), 0U);

  waiting.NewPass();
  EXPECT_TRUE(waiting.recordsLeftBehind) << "the loop is not to wait for the sockets, whose records are in them";
  EXPECT_EQ(second.Read(answer), TlsHeadsWaiting::kMostRecordsOfOneHead);
  for (int pass = 0; pass < 20 && first.screened.empty(); ++pass, waiting.NewPass()) first.Read(answer);
  waiting.NewPass();
  EXPECT_FALSE(waiting.recordsLeftBehind);
  const std::string head = std::string(kHeadStart) + std::string(kPadRecords, 'a') + "\r\n\r\n";
  EXPECT_EQ(first.screened, head);
  EXPECT_EQ(std::string(first.read, std::max(answer, 0)), head) << "the library reads the head as it came";
}

}  // namespace
