#include "platform/net/LwsContext.h"

#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <libwebsockets.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>

#include <memory>
#include <vector>

#include "hub/support/FreePort.h"
#include "hub/support/LoopbackEnds.h"
#include "hub/support/TemporaryFolder.h"
#include "hub/support/TestPki.h"
#include "platform/Descriptor.h"
#include "platform/net/EventLoop.h"
#include "platform/net/HandshakeBudget.h"
#include "platform/net/PollList.h"
#include "platform/net/TlsKeyUpdates.h"

namespace {

using namespace std::chrono_literals;

int AnswerNothing(lws*, lws_callback_reasons, void*, void*, size_t) { return 0; }
constexpr lws_protocols kProtocols[] = {{"http", AnswerNothing, 0, 4096, 0, nullptr, 0}, {}};

/// A TLS client that takes its turns with the hub by hand: each `Step` sends what its handshake has to send next.
class TlsClient {
 public:
  TlsClient(SSL_CTX* context, uint16_t port) : socket_(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0)) {
    const sockaddr_in address{AF_INET, htons(port), {htonl(INADDR_LOOPBACK)}, {}};
    connect(socket_.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
    tls_.reset(SSL_new(context));
    SSL_set_fd(tls_.get(), socket_.Get());
  }

  /// True once the client's side of the handshake is done: its last flight has gone.
  bool Step() { return SSL_connect(tls_.get()) == 1; }
  /// Octets of its head, after a key update when asked.
  bool Send(const std::string& octets, bool afterKeyUpdate = false) {
    if (afterKeyUpdate && SSL_key_update(tls_.get(), SSL_KEY_UPDATE_NOT_REQUESTED) != 1) return false;
    return SSL_write(tls_.get(), octets.data(), static_cast<int>(octets.size())) == static_cast<int>(octets.size());
  }
  bool IsReadable() const {
    pollfd readable{socket_.Get(), POLLIN, 0};
    return poll(&readable, 1, 0) == 1;
  }
  int Socket() const { return socket_.Get(); }

 private:
  Descriptor socket_;
  std::unique_ptr<SSL, decltype(&SSL_free)> tls_{nullptr, SSL_free};
};

// A TLS listener with a screen, whose clocks the test moves: its deadlines' and those of its handshake budget, on which
// each flight costs `flightCost_`.
class LwsContextTest : public testing::Test {
 protected:
  void SetUp() override {
    lws_set_log_level(0, nullptr);
    info_.protocols = kProtocols;
    info_.options = LWS_SERVER_OPTION_DO_SSL_GLOBAL_INIT | LWS_SERVER_OPTION_REQUIRE_VALID_OPENSSL_CLIENT_CERT;
    info_.ssl_cert_filepath = hubCertificate_.c_str();
    info_.ssl_private_key_filepath = hubKey_.c_str();
    info_.ssl_ca_filepath = issuers_.c_str();
    context_ = LwsContext::CreateServer(pollList_, info_, "127.0.0.1", port_, {}, nullptr,
                                        [](std::string_view, const std::string&) { return LwsContext::HeadVerdict{}; });
    ASSERT_TRUE(context_);
    context_->UseClock([this] { return now_; });
    context_->UseHandshakeBudget(budget_);

    client_.reset(SSL_CTX_new(TLS_client_method()));
    SSL_CTX_set_min_proto_version(client_.get(), TLS1_3_VERSION);
    ASSERT_EQ(SSL_CTX_use_certificate_file(client_.get(), deviceCertificate_.c_str(), SSL_FILETYPE_PEM), 1);
    ASSERT_EQ(SSL_CTX_use_PrivateKey_file(client_.get(), deviceKey_.c_str(), SSL_FILETYPE_PEM), 1);
  }

  std::vector<std::unique_ptr<TlsClient>> Clients(int count) {
    std::vector<std::unique_ptr<TlsClient>> clients;
    for (int made = 0; made < count; ++made) clients.push_back(std::make_unique<TlsClient>(client_.get(), port_));
    return clients;
  }

  // Waits, without serving, for the hub's ends of the connections to come up, and for what the clients sent to reach
  // them.
  testing::AssertionResult AwaitArrival(const std::vector<std::unique_ptr<TlsClient>>& clients, int inBacklog) {
    if (!LoopbackEnds::Await([&] { return LoopbackEnds::WaitingToBeAccepted(port_) == inBacklog; })) {
      return testing::AssertionFailure() << "the hub's ends of the connections never came up";
    }
    if (!LoopbackEnds::Await([&] {
          return std::ranges::all_of(clients,
                                     [](const auto& client) { return LoopbackEnds::Delivered(client->Socket()); });
        })) {
      return testing::AssertionFailure() << "what the clients sent never reached the hub";
    }
    return testing::AssertionSuccess();
  }

  /// Waits, without serving, for what the hub wrote to reach the clients; how many it has answered.
  static testing::AssertionResult AwaitAnswers(const std::vector<std::unique_ptr<TlsClient>>& clients, int& answered) {
    if (!LoopbackEnds::Await([&] {
          return std::ranges::all_of(clients, [](const auto& client) {
            const int hubEnd = LoopbackEnds::ServerEndOf(client->Socket());
            return hubEnd < 0 || LoopbackEnds::Delivered(hubEnd);
          });
        })) {
      return testing::AssertionFailure() << "what the hub sent never reached the clients";
    }
    answered =
        static_cast<int>(std::ranges::count_if(clients, [](const auto& client) { return client->IsReadable(); }));
    return testing::AssertionSuccess();
  }

  /// One pass of the main loop, without its wait; what it answered.
  int Pass() {
    const int before = flights_;
    context_->Service();
    return flights_ - before;
  }

  TemporaryFolder folder_;
  const TestPki::Identity authority_ = TestPki::Authority("CA");
  const TestPki::Identity hub_ = TestPki::Issue(authority_, "hub");
  const TestPki::Identity device_ = TestPki::Issue(authority_, "device");
  const std::string issuers_ = folder_.Write("issuers.pem", authority_.CertificatePem());
  const std::string hubCertificate_ = folder_.Write("hub.pem", hub_.CertificatePem());
  const std::string hubKey_ = folder_.Write("hub.key", hub_.KeyPem());
  const std::string deviceCertificate_ = folder_.Write("device.pem", device_.CertificatePem());
  const std::string deviceKey_ = folder_.Write("device.key", device_.KeyPem());

  std::chrono::steady_clock::time_point now_ = std::chrono::steady_clock::now();
  std::chrono::microseconds flightCost_{0};
  int flights_ = 0;
  std::chrono::microseconds spent_{0};
  // Each flight reads the processor time before and after it.
  HandshakeBudget budget_{[this] { return now_; },
                          [this] {
                            if (++reads_ % 2 == 0) ++flights_;
                            return spent_ += flightCost_;
                          }};
  int reads_ = 0;
  PollList pollList_;
  lws_context_creation_info info_{};
  const uint16_t port_ = FreePort();
  std::unique_ptr<LwsContext> context_;
  std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> client_{nullptr, SSL_CTX_free};
};

// Each first flight costs the loop a key exchange and a signature: a crowd of them, or one that leaves and comes again
// at once, must not keep the loop from relaying for a whole pass. So a pass answers one, whether the clients' hellos
// came with their connections or all together long after.
TEST_F(LwsContextTest, AnswersOneFirstFlightInEachPass) {
  for (const bool helloAfterTaken : {false, true}) {
    SCOPED_TRACE(helloAfterTaken ? "hellos after the connections were taken" : "hellos with the connections");
    auto clients = Clients(4);
    if (helloAfterTaken) {
      ASSERT_TRUE(AwaitArrival(clients, 4));
      for (int pass = 0; pass < 1000 && LoopbackEnds::WaitingToBeAccepted(port_) > 0; ++pass) Pass();
      ASSERT_EQ(LoopbackEnds::WaitingToBeAccepted(port_), 0);
    }
    for (auto& client : clients) client->Step();
    ASSERT_TRUE(AwaitArrival(clients, helloAfterTaken ? 0 : 4));
    for (int pass = 1; pass <= 4; ++pass) {
      Pass();
      int answered = 0;
      ASSERT_TRUE(AwaitAnswers(clients, answered));
      EXPECT_EQ(answered, pass);
    }
  }
}

// A connection whose client has sent nothing waits for its first flight apart, at no cost to the share: however many
// came before it, a client whose hello came with its connection is answered in the first pass.
TEST_F(LwsContextTest, AClientIsAnsweredAheadOfConnectionsThatSentNothing) {
  auto silent = Clients(3);
  ASSERT_TRUE(AwaitArrival(silent, 3));
  auto clients = Clients(1);
  clients.front()->Step();
  ASSERT_TRUE(AwaitArrival(clients, 4));
  EXPECT_EQ(Pass(), 1);
  int answered = 0;
  ASSERT_TRUE(AwaitAnswers(clients, answered));
  EXPECT_EQ(answered, 1);
  EXPECT_EQ(LoopbackEnds::WaitingToBeAccepted(port_), 0);
  // Their hellos, once they come, are answered one a pass as any other.
  for (auto& client : silent) client->Step();
  ASSERT_TRUE(AwaitArrival(silent, 0));
  for (int pass = 1; pass <= 3; ++pass) {
    EXPECT_EQ(Pass(), 1);
    ASSERT_TRUE(AwaitAnswers(silent, answered));
    EXPECT_EQ(answered, pass);
  }
}

// A device's second flight, its certificate and signature, costs the loop a verification: flights that come together
// are answered one a pass within the same share, after their first flights.
TEST_F(LwsContextTest, AnswersOneSecondFlightInEachPassWithinTheShare) {
  auto clients = Clients(3);
  for (auto& client : clients) client->Step();
  ASSERT_TRUE(AwaitArrival(clients, 3));
  for (int pass = 0; pass < 3; ++pass) ASSERT_EQ(Pass(), 1);
  int answered = 0;
  ASSERT_TRUE(AwaitAnswers(clients, answered));
  ASSERT_EQ(answered, 3);
  for (auto& client : clients) ASSERT_TRUE(client->Step());  // Each reads the hub's flight and sends its own.
  ASSERT_TRUE(AwaitArrival(clients, 0));

  flightCost_ = 5ms;
  EXPECT_EQ(Pass(), 1);
  ASSERT_TRUE(AwaitAnswers(clients, answered));
  EXPECT_EQ(answered, 1);  // The hub's tickets, once the handshake has finished.
  for (int pass = 0; pass < 20; ++pass) ASSERT_EQ(Pass(), 0);
  EXPECT_FALSE(context_->HasPendingWork());
  for (int flight = 2; flight <= 3; ++flight) {
    now_ += 5ms;
    for (int pass = 0; pass < 1000 && Pass() == 0; ++pass) pollList_.SocketWait(1ms, true);
    ASSERT_TRUE(AwaitAnswers(clients, answered));
    EXPECT_EQ(answered, flight);
  }
  // Once the handshakes have finished, nothing of theirs passes through the share.
  EXPECT_EQ(flights_, 6);
}

// Between two flights the listeners rest from handshakes as long as the first took, however many passes come.
TEST_F(LwsContextTest, RestsFromHandshakesAsLongAsTheLastFlightTook) {
  flightCost_ = 5ms;
  auto clients = Clients(3);
  for (auto& client : clients) client->Step();
  ASSERT_TRUE(AwaitArrival(clients, 3));
  EXPECT_EQ(Pass(), 1);
  // The rest's timer, set for the 5 ms of the test's clock, wakes the loop again and again meanwhile, and little else
  // does: the listening socket, readable all the while, is not watched.
  int wakeUps = 0;
  const auto restBegan = std::chrono::steady_clock::now();
  for (int pass = 0; pass < 50; ++pass) {
    ASSERT_EQ(Pass(), 0);
    wakeUps += pollList_.SocketWait(1ms, true);
  }
  EXPECT_LE(wakeUps, (std::chrono::steady_clock::now() - restBegan) / 5ms + 2);
  EXPECT_EQ(LoopbackEnds::WaitingToBeAccepted(port_), 2);  // They wait in the backlog, at no cost to the hub.
  now_ += 5ms;
  for (int pass = 0; pass < 1000 && flights_ < 2; ++pass) {
    Pass();
    pollList_.SocketWait(1ms, true);
  }
  EXPECT_EQ(flights_, 2);
}

// A peer may ask for a few key updates at once and one a minute after those, by the listener's clock. A listener
// without a screen, whose library reads the head itself, holds no head for the minute.
TEST_F(LwsContextTest, KeyUpdatesAreTimedOnTheListenersClock) {
  const uint16_t port = FreePort();
  const std::unique_ptr<LwsContext> context = LwsContext::CreateServer(pollList_, info_, "127.0.0.1", port);
  ASSERT_TRUE(context);
  context->UseClock([this] { return now_; });
  context->UseHandshakeBudget(budget_);
  int ended = 0;
  context->ReportTooManyKeyUpdates([&](const std::string&, TlsKeyUpdates::Excess) { ++ended; });
  TlsClient client(client_.get(), port);
  // What the client sends reaches the hub's end before the hub serves it.
  const auto serve = [&] {
    if (!LoopbackEnds::Await([&] { return LoopbackEnds::Delivered(client.Socket()); })) {
      return testing::AssertionFailure() << "what the client sent never reached the hub";
    }
    for (int pass = 0; pass < 5; ++pass) context->Service();
    return testing::AssertionSuccess();
  };
  client.Step();
  ASSERT_TRUE(serve());
  ASSERT_TRUE(LoopbackEnds::Await([&] { return client.IsReadable(); }));
  ASSERT_TRUE(client.Step());
  ASSERT_TRUE(client.Send("GET / HTTP/1.1\r\nX-Pad: "));
  ASSERT_TRUE(serve());
  for (unsigned update = 0; update < TlsKeyUpdates::kAtOnce; ++update) {
    ASSERT_TRUE(client.Send("a", true));
    ASSERT_TRUE(serve());
  }
  now_ += TlsKeyUpdates::kEach;
  ASSERT_TRUE(client.Send("a", true));
  ASSERT_TRUE(serve());
  EXPECT_EQ(ended, 0);
  ASSERT_TRUE(client.Send("a", true));
  ASSERT_TRUE(serve());
  EXPECT_EQ(ended, 1);
}

// The library closes every connection that is due in one pass, and a few thousand handshakes that never finish stalled
// the relay: its own limit lies behind the hold's, which closes a few each pass. This takes the library's time, which
// no test can move.
TEST_F(LwsContextTest, TheLibraryClosesNoUnfinishedHandshakeBeforeTheHoldHas) {
  auto clients = Clients(1);
  TlsClient& client = *clients.front();
  client.Step();  // its hello, and no more
  // A second on either side of the library's limits, its old one of 10 s and its 12 s.
  const auto end = std::chrono::steady_clock::now() + 11s;
  while (std::chrono::steady_clock::now() < end) {
    Pass();
    pollList_.SocketWait(10ms, true);
    ASSERT_GE(LoopbackEnds::ServerEndOf(client.Socket()), 0) << "the library closed it";
  }
  EXPECT_EQ(flights_, 1);
  now_ += 10s;
  for (int pass = 0; pass < 1000 && LoopbackEnds::ServerEndOf(client.Socket()) >= 0; ++pass) {
    Pass();
    pollList_.SocketWait(1ms, true);
  }
  EXPECT_EQ(LoopbackEnds::ServerEndOf(client.Socket()), -1);
}

// The library watches its sockets through the program's own uv_poll_start, so that the loop stands between a socket's
// end and the library's close of its connection: of devices that reset together, a run closes a share. Were the
// library bound past them, as in a program that does not export them, it would close all in one run.
TEST(LwsContext, TheLibraryWatchesItsSocketsThroughTheProgram) {
  lws_set_log_level(0, nullptr);
  lws_context_creation_info info{};
  info.protocols = kProtocols;
  PollList pollList;
  const uint16_t port = FreePort();
  const std::unique_ptr<LwsContext> context = LwsContext::CreateServer(pollList, info, "127.0.0.1", port);
  ASSERT_TRUE(context);
  constexpr int kClients = EventLoop::kMostClosesInOneRun + 16;
  std::vector<Descriptor> clients;
  for (int count = 0; count < kClients; ++count) {
    clients.emplace_back(socket(AF_INET, SOCK_STREAM, 0));
    const sockaddr_in address{AF_INET, htons(port), {htonl(INADDR_LOOPBACK)}, {}};
    ASSERT_EQ(connect(clients.back().Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  }
  const auto open = [&](int client) { return LoopbackEnds::ServerEndOf(client) >= 0; };
  ASSERT_TRUE(LoopbackEnds::Await([&] {
    context->Service();
    return LoopbackEnds::WaitingToBeAccepted(port) == 0 &&
           std::ranges::all_of(clients, [&](const Descriptor& client) { return open(client.Get()); });
  }));
  for (int pass = 0; pass < 10; ++pass) context->Service();

  std::vector<int> hubEnds;
  for (Descriptor& client : clients) {
    hubEnds.push_back(LoopbackEnds::ServerEndOf(client.Get()));
    const linger reset{1, 0};
    setsockopt(client.Get(), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    client = Descriptor();
  }
  ASSERT_TRUE(LoopbackEnds::Await([&] {
    return std::ranges::all_of(hubEnds, [](int hubEnd) {
      pollfd ended{hubEnd, POLLIN, 0};
      return poll(&ended, 1, 0) == 1;
    });
  }));
  const auto closed = [&] {
    return std::ranges::count_if(hubEnds, [](int hubEnd) {
      pollfd ended{hubEnd, POLLIN, 0};
      return poll(&ended, 1, 0) == 1 && (ended.revents & POLLNVAL) != 0;
    });
  };
  context->Service();
  EXPECT_EQ(closed(), EventLoop::kMostClosesInOneRun);
  for (int pass = 0; pass < 10 && closed() < kClients; ++pass) context->Service();
  EXPECT_EQ(closed(), kClients);
}

}  // namespace
