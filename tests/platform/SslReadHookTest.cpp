#include "platform/net/SslReadHook.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "platform/TlsSessionPair.h"

namespace {

template <typename T, void (*Free)(T*)>
struct Deleter {
  void operator()(T* handle) const { Free(handle); }
};
using Tls = std::unique_ptr<SSL, Deleter<SSL, SSL_free>>;
using TlsContext = std::unique_ptr<SSL_CTX, Deleter<SSL_CTX, SSL_CTX_free>>;

// A client session with nothing to read: OpenSSL's read writes a ClientHello and answers -1.
struct Session {
  explicit Session(SSL_CTX* context) : tls(SSL_new(context)) {
    SSL_set_bio(tls.get(), BIO_new(BIO_s_mem()), BIO_new(BIO_s_mem()));
    SSL_set_connect_state(tls.get());
  }
  int Read() {
    char buffer[16];
    return SSL_read(tls.get(), buffer, sizeof buffer);
  }
  Tls tls;
};

TlsContext Context() { return TlsContext(SSL_CTX_new(TLS_method())); }

int firstCalls = 0;
int secondCalls = 0;

TEST(SslReadHook, EachContextKeepsItsOwnFilterAndAnUnmarkedOneReadsPastThem) {
  firstCalls = secondCalls = 0;  // The test may be repeated in one run.
  const auto first = Context();
  const auto second = Context();
  const auto unmarked = Context();
  SslReadHook::FilterReadsOf(
      first.get(), +[](SSL*, void*, int read, int) { return ++firstCalls, read; });
  SslReadHook::FilterReadsOf(
      second.get(), +[](SSL*, void*, int, int) { return ++secondCalls, 7; });

  EXPECT_EQ(Session(first.get()).Read(), -1);
  EXPECT_EQ(Session(second.get()).Read(), 7);
  // As the HTTPS client reads, on a thread of its own.
  std::thread([&] { EXPECT_EQ(Session(unmarked.get()).Read(), -1); }).join();
  EXPECT_EQ(firstCalls, 1);
  EXPECT_EQ(secondCalls, 1);

  SslReadHook::FilterReadsOf(second.get(), nullptr);
  EXPECT_EQ(Session(second.get()).Read(), -1);
  EXPECT_EQ(secondCalls, 1);
}

class Canned final : public SslReadHook::Reader {
 public:
  explicit Canned(bool& gone) : gone_(gone) {}
  ~Canned() override { gone_ = true; }
  int Read(SSL*, void* buffer, int capacity) override {
    std::memcpy(buffer, "held", std::min(capacity, 4));
    return 4;
  }
  int Waiting() const override { return 3; }

 private:
  bool& gone_;
};

TEST(SslReadHook, ASessionReadsThroughItsReaderUntilItStopsOrEnds) {
  const auto context = Context();
  bool stoppedGone = false;
  bool endedGone = false;
  Session stopped(context.get());
  Session ended(context.get());
  ASSERT_TRUE(SslReadHook::ReadThrough(stopped.tls.get(), new Canned(stoppedGone)));
  ASSERT_TRUE(SslReadHook::ReadThrough(ended.tls.get(), new Canned(endedGone)));
  bool refusedGone = false;
  EXPECT_FALSE(SslReadHook::ReadThrough(stopped.tls.get(), new Canned(refusedGone)));
  EXPECT_TRUE(refusedGone);

  EXPECT_EQ(stopped.Read(), 4);
  EXPECT_EQ(SSL_pending(stopped.tls.get()), 3);
  SslReadHook::StopReadingThrough(stopped.tls.get());
  EXPECT_TRUE(stoppedGone);
  EXPECT_EQ(stopped.Read(), -1);
  EXPECT_EQ(SSL_pending(stopped.tls.get()), 0);

  ended.tls.reset();
  EXPECT_TRUE(endedGone);
}

// A build that hid them would bind libwebsockets to OpenSSL's, and every test above would still pass.
TEST(SslReadHook, IsWhatTheLibrariesCall) { EXPECT_TRUE(SslReadHook::IsInPlace()); }

// A library that reads until it has what it wants, as an answer head a record at a time, would take every record that
// has come in one pass.
TEST(SslReadHook, APacedSessionBeginsAFewRecordsAPassAndReadsTheOneInHandWhole) {
  TlsSessionPair pair([](SSL_CTX*, SSL_CTX* server) { SslReadHook::PaceReadsOf(server, 4); });
  ASSERT_TRUE(pair.Handshake());
  for (int record = 0; record < 10; ++record) pair.Send("ab");
  const auto pass = [&pair] {
    SslReadHook::NewPass();
    std::string read;
    char octet;
    while (SSL_read(pair.Server(), &octet, 1) == 1) read += octet;
    EXPECT_EQ(SSL_get_error(pair.Server(), -1), SSL_ERROR_WANT_READ);
    return read;
  };
  EXPECT_EQ(pass(), "abababab");
  EXPECT_EQ(pass(), "abababab");
  EXPECT_EQ(pass(), "abab");
  EXPECT_EQ(pair.ServerUnread(), 0U);
}

}  // namespace
