#include "platform/net/TlsKeyUpdates.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/TlsSessionPair.h"

namespace {

using std::chrono::minutes;
using std::chrono::seconds;
using std::chrono::steady_clock;
using namespace std::string_literals;
using Excess = TlsKeyUpdates::Excess;
using Reports = std::vector<std::pair<std::string, Excess>>;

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
        pair.Server(), "192.0.2.7",
        [this](const std::string& peer, Excess excess) { reports.emplace_back(peer, excess); }, [this] { return now; });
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
  Reports reports;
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
  EXPECT_EQ(watched.reports, (Reports{{"192.0.2.7", Excess::keyUpdates}}));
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

// A listener's context watches each session from its first record, before the listener can give it its own clock;
// from then on the session is timed by the listener's clock, which a test can move.
TEST(TlsKeyUpdates, ASessionThatItsContextWatchesIsTimedByTheClockThatWatchGivesIt) {
  steady_clock::time_point contextNow;
  steady_clock::time_point now;
  Reports reports;
  const auto report = [&reports](const std::string& peer, Excess excess) { reports.emplace_back(peer, excess); };
  TlsSessionPair pair([&](SSL_CTX*, SSL_CTX* server) {
    TlsKeyUpdates::WatchSessionsOf(server, "", report, [&contextNow] { return contextNow; });
  });
  ASSERT_TRUE(pair.Handshake());
  TlsKeyUpdates::Watch(pair.Server(), "192.0.2.7", report, [&now] { return now; });
  for (unsigned update = 0; update <= TlsKeyUpdates::kAtOnce; ++update) {
    if (update == TlsKeyUpdates::kAtOnce) now += minutes(1);
    pair.SendKeyUpdate(true);
    pair.Send("a");
    char octet;
    ASSERT_EQ(SSL_read(pair.Server(), &octet, 1), 1) << "update " << update;
  }
  EXPECT_TRUE(reports.empty());
}

// A client of a context that watches its sessions, as the hub connector's: the library makes the session, and its
// server may send from the end of its handshake on.
struct WatchedClient {
  explicit WatchedClient(const TlsSessionPair::Preparation& prepare = {})
      : pair([this, &prepare](SSL_CTX* client, SSL_CTX* server) {
          SSL_CTX_set_num_tickets(server, 0);  // none but those that a test sends
          TlsKeyUpdates::WatchSessionsOf(
              client, "hub", [this](const std::string& peer, Excess excess) { reports.emplace_back(peer, excess); },
              [this] { return now; });
          if (prepare) prepare(client, server);
        }) {
    EXPECT_TRUE(pair.Handshake());
  }
  // Whether the client's read, given what came, sees the session go on.
  bool GoesOn() {
    char octet;
    const int read = SSL_read(pair.Client(), &octet, 1);
    return read < 0 && SSL_get_error(pair.Client(), read) == SSL_ERROR_WANT_READ;
  }

  steady_clock::time_point now;
  Reports reports;
  TlsSessionPair pair;
};

// Each ticket costs a copy of the session and a key derivation, each key update new keys.
TEST(TlsKeyUpdates, AWatchingContextsSessionIsEndedForWhatItsServerSendsPastTheBound) {
  const std::vector<std::pair<void (*)(TlsSessionPair&), Excess>> cases{
      {[](TlsSessionPair& pair) { pair.SendTicket(); }, Excess::sessionTickets},
      {[](TlsSessionPair& pair) { pair.SendServerKeyUpdate(true); }, Excess::keyUpdates},
      {[](TlsSessionPair& pair) { pair.SendServerKeyUpdate(false); }, Excess::keyUpdates},
  };
  for (const auto& [send, excess] : cases) {
    WatchedClient watched;
    for (unsigned sent = 0; sent < TlsKeyUpdates::kAtOnce; ++sent) {
      send(watched.pair);
      ASSERT_TRUE(watched.GoesOn()) << static_cast<int>(excess);
    }
    watched.now += minutes(1);
    send(watched.pair);
    EXPECT_TRUE(watched.GoesOn());
    EXPECT_TRUE(watched.reports.empty());

    for (int sent = 0; sent < 100; ++sent) send(watched.pair);
    EXPECT_FALSE(watched.GoesOn());
    EXPECT_FALSE(watched.GoesOn()) << "the library must see an end";
    EXPECT_EQ(watched.reports, (Reports{{"hub", excess}}));
    ASSERT_NE(TlsKeyUpdates::EndedBecause(watched.pair.Client()), nullptr);
    EXPECT_EQ(TlsKeyUpdates::EndedBecause(watched.pair.Client()),
              excess == Excess::sessionTickets ? "it sent more TLS session tickets than a peer needs"s
                                               : "it asked for more TLS key updates than a peer needs"s);
  }
}

// Data that a server may keep in its tickets, which makes one ticket span many records.
int LongTicket(SSL* tls, void*) {
  static const std::string data(48 * 1024, 't');
  return SSL_SESSION_set1_ticket_appdata(SSL_get0_session(tls), data.data(), data.size());
}

// An extension of the client's that makes its hello, which comes before any cipher, span many records.
int LongExtension(SSL*, unsigned, unsigned, const unsigned char** data, size_t* length, X509*, size_t, int*, void*) {
  static const std::string extension(48 * 1024, 'x');
  *data = reinterpret_cast<const unsigned char*>(extension.data());
  *length = extension.size();
  return 1;
}

// Each record costs the read that assembles the message a deciphering, or two reads of the socket: a long message in
// the smallest records that a peer may send (RFC 6066, 4) takes more than the bound, in the largest a few.
TEST(TlsKeyUpdates, AMessageInMoreRecordsThanTheLongestNeedsEndsTheSession) {
  for (const auto& [fragment, ended] : {std::pair{512U, true}, {16384U, false}}) {
    WatchedClient watched([fragment](SSL_CTX*, SSL_CTX* server) {
      SSL_CTX_set_session_ticket_cb(server, LongTicket, nullptr, nullptr);
      SSL_CTX_set_max_send_fragment(server, fragment);
    });
    watched.pair.SendTicket();
    EXPECT_EQ(watched.GoesOn(), !ended) << fragment;
    EXPECT_EQ(watched.reports, (ended ? Reports{{"hub", Excess::fragments}} : Reports{})) << fragment;
  }

  Reports reports;
  TlsSessionPair pair([&reports](SSL_CTX* client, SSL_CTX* server) {
    SSL_CTX_add_custom_ext(client, 0xff42, SSL_EXT_CLIENT_HELLO, LongExtension, nullptr, nullptr, nullptr, nullptr);
    SSL_CTX_set_max_send_fragment(client, 512);
    TlsKeyUpdates::WatchSessionsOf(
        server, "device", [&reports](const std::string& peer, Excess excess) { reports.emplace_back(peer, excess); });
  });
  EXPECT_FALSE(pair.Handshake());
  EXPECT_EQ(reports, (Reports{{"device", Excess::fragments}}));
}

}  // namespace
