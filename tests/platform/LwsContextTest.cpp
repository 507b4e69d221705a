#include "platform/net/LwsContext.h"

#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <libwebsockets.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <cerrno>
#include <vector>

#include "hub/support/FreePort.h"
#include "hub/support/LoopbackEnds.h"
#include "platform/Descriptor.h"
#include "platform/net/PollList.h"

namespace {

using namespace std::chrono_literals;

const std::string kAnswer = "HTTP/1.1 505 HTTP Version Not Supported\r\ncontent-length: 0\r\n\r\n";

sockaddr_in Loopback(uint16_t port) { return {AF_INET, htons(port), {htonl(INADDR_LOOPBACK)}, {}}; }

// Whatever comes to the library closes without an answer; every head that the screen sees gets `kAnswer`.
int CloseEverything(lws*, lws_callback_reasons reason, void*, void*, size_t) {
  return reason == LWS_CALLBACK_HTTP ? -1 : 0;
}
constexpr lws_protocols kProtocols[] = {{"http", CloseEverything, 0, 4096, 0, nullptr, 0}, {}};

// A screened server on loopback whose clock the test moves, and non-blocking clients that take turns with it.
class LwsContextTest : public testing::Test {
 protected:
  void SetUp() override {
    // Each connection takes a descriptor at both ends, as many as the program allows itself.
    if (rlimit openFiles; getrlimit(RLIMIT_NOFILE, &openFiles) == 0) {
      openFiles.rlim_cur = openFiles.rlim_max;
      setrlimit(RLIMIT_NOFILE, &openFiles);
    }
    lws_set_log_level(0, nullptr);
    info_.protocols = kProtocols;
    context_ = LwsContext::CreateServer(pollList_, info_, "127.0.0.1", port_, {}, nullptr,
                                        [](std::string_view, const std::string&) { return Verdict(); });
    ASSERT_TRUE(context_);
    context_->UseClock([this] { return now_; });
  }

  static LwsContext::HeadVerdict Verdict() { return {kAnswer, 0, {}}; }

  Descriptor Connect(const std::string& octets) {
    Descriptor client(socket(AF_INET, SOCK_STREAM, 0));
    const sockaddr_in address = Loopback(port_);
    EXPECT_EQ(connect(client.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    Send(client, octets);
    return client;
  }

  static void Send(const Descriptor& client, const std::string& octets) {
    EXPECT_EQ(send(client.Get(), octets.data(), octets.size(), MSG_NOSIGNAL), static_cast<ssize_t>(octets.size()));
  }

  // Octets sent without waiting; -1 with errno when the connection has failed.
  static ssize_t SendWhatFits(const Descriptor& client, size_t size) {
    const std::string octets(size, 'x');
    const ssize_t sent = send(client.Get(), octets.data(), octets.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    return sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : sent;
  }

  static bool IsReadable(const Descriptor& client) {
    pollfd readable{client.Get(), POLLIN, 0};
    return poll(&readable, 1, 0) == 1;
  }

  static std::string ReadAll(const Descriptor& client) {
    std::string octets;
    char buffer[4096];
    for (ssize_t size; (size = recv(client.Get(), buffer, sizeof buffer, 0)) > 0;) octets.append(buffer, size);
    return octets;
  }

  // With the clock moved on by `step` before each pass. A pass can end at once, while an octet that the hub leaves
  // in the socket keeps it readable and the next waits for the hub's delayed acknowledgement: the passes go on for
  // some seconds as well as for their number.
  void ServiceUntil(const std::function<bool()>& done, std::chrono::milliseconds step = 0ms) {
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    for (int pass = 0; (pass < 1000 || std::chrono::steady_clock::now() < deadline) && !done(); ++pass) {
      now_ += step;
      context_->Service();
      pollList_.SocketWait(1ms, true);
    }
    ASSERT_TRUE(done());
  }

  // Loopback can hand what a client sent to the hub's socket a moment after the send returns, when the machine is
  // busy: a check of what the hub holds first waits, without serving, for what was sent to be there.
  static void AwaitArrival(const std::function<bool()>& arrived) { ASSERT_TRUE(LoopbackEnds::Await(arrived)); }

  // Waits, without serving, for what the hub wrote to the clients to reach them: its answers, and the ends of those
  // that it closed.
  static void AwaitWhatTheHubSent(const std::vector<Descriptor>& clients) {
    AwaitArrival([&] {
      return std::ranges::all_of(clients, [](const Descriptor& client) {
        const int hubEnd = HubEndOf(client);
        return hubEnd >= 0 ? LoopbackEnds::Delivered(hubEnd) : IsReadable(client);
      });
    });
  }

  // Serves until the hub has taken the first line of each client's head, and has nothing left to do. A head once
  // taken stays so until more of it comes: each client is looked for once it has been.
  void ServiceUntilHeld(const std::vector<Descriptor>& clients) {
    size_t held = 0;
    ServiceUntil([&] {
      while (held < clients.size() && LowWaterAtHub(clients[held]) == 3) ++held;
      return held == clients.size();
    });
    while (context_->HasPendingWork()) context_->Service();
  }

  size_t CountReadable(const std::vector<Descriptor>& clients) {
    return std::ranges::count_if(clients, [](const Descriptor& client) { return IsReadable(client); });
  }

  // The hub's end of a client's connection, in this same process; -1 once the hub has closed it.
  static int HubEndOf(const Descriptor& client) { return LoopbackEnds::ServerEndOf(client.Get()); }

  // What the hub has still to read of what a client sent.
  static int UnreadAtHub(const Descriptor& client) {
    int unread = -1;
    ioctl(HubEndOf(client), FIONREAD, &unread);
    return unread;
  }

  // The hub's end reads as readable only once this many octets wait: one more than the hub has looked at.
  static int LowWaterAtHub(const Descriptor& client) {
    int octets = -1;
    socklen_t size = sizeof octets;
    getsockopt(HubEndOf(client), SOL_SOCKET, SO_RCVLOWAT, &octets, &size);
    return octets;
  }

  // Clients whose heads the screen has answered.
  std::vector<Descriptor> Answered(size_t count) {
    std::vector<Descriptor> clients;
    for (size_t made = 0; made < count; ++made) {
      clients.push_back(Connect("POST / HTTP/2.0\r\n\r\n"));
      if (made % 32 == 31) context_->Service();
    }
    ServiceUntil([&] { return CountReadable(clients) == clients.size(); });
    return clients;
  }

  PollList pollList_;
  lws_context_creation_info info_{};
  const uint16_t port_ = FreePort();
  std::chrono::steady_clock::time_point now_ = std::chrono::steady_clock::now();
  std::unique_ptr<LwsContext> context_;
};

TEST_F(LwsContextTest, AnAnsweredPeerThatSendsWithoutEndIsReadAtAPaceAndClosedAtTheDeadline) {
  const Descriptor client = Connect("POST / HTTP/2.0\r\n\r\n");
  // Megabytes wait in the hub's receive buffer and in the client's send buffer.
  for (ssize_t sent; (sent = SendWhatFits(client, 1 << 20)) > 0;) {
  }
  uint64_t before = 0;
  ServiceUntil([&] {
    EXPECT_LE(context_->DroppedOctets() - before, 64u << 10);
    before = context_->DroppedOctets();
    SendWhatFits(client, 1 << 20);
    return IsReadable(client);
  });
  EXPECT_GT(context_->DroppedOctets(), 0u);
  // Within one period the peer is read a few times, and then no longer wakes the loop.
  int wakeUps = 0;
  for (int pass = 0; pass < 100; ++pass) {
    SendWhatFits(client, 1 << 20);
    context_->Service();
    wakeUps += pollList_.SocketWait(0ms, true);
  }
  EXPECT_LT(wakeUps, 10);
  EXPECT_LE(context_->DroppedOctets(), 512u << 10);
  const uint64_t dropped = context_->DroppedOctets();
  ServiceUntil([&] { return SendWhatFits(client, 1 << 20) >= 0 && context_->DroppedOctets() > dropped; }, 100ms);

  now_ += 3s;
  ssize_t sent = 0;
  ServiceUntil([&] { return (sent = SendWhatFits(client, 1 << 20)) < 0; });
  EXPECT_THAT(errno, testing::AnyOf(EPIPE, ECONNRESET));
}

// The clock stands still: no connection's own share of a period runs out, or comes anew.
TEST_F(LwsContextTest, AnsweredPeersShareOneBudgetEachWakeAndTakeTurnsAtIt) {
  constexpr size_t kSent = LwsContext::kMostDroppedInOneRead * 3 / 2;
  const std::vector<Descriptor> clients = Answered(6);
  // How much loopback lets in before the hub reads is the kernel's to judge, and varies on a busy machine: a buffer of
  // the test's own takes all that each sends, so that what each read and each wake take is the hub's alone.
  for (const Descriptor& client : clients) {
    constexpr int kRoom = 1 << 20;
    ASSERT_EQ(setsockopt(HubEndOf(client), SOL_SOCKET, SO_RCVBUF, &kRoom, sizeof kRoom), 0);
    Send(client, std::string(kSent, 'x'));
  }
  const auto unread = [&] {
    std::vector<int> octets;
    for (const Descriptor& client : clients) octets.push_back(UnreadAtHub(client));
    return octets;
  };
  AwaitArrival(
      [&] { return std::ranges::all_of(unread(), [&](int octets) { return octets == static_cast<int>(kSent); }); });

  // Each wake reads two of them, and the next wake the next two.
  for (int wake = 0; wake < 3; ++wake) {
    const uint64_t before = context_->DroppedOctets();
    context_->Service();
    EXPECT_EQ(context_->DroppedOctets() - before, LwsContext::kMostDroppedInOneWake);
    pollList_.SocketWait(1ms, true);
  }
  const int half = static_cast<int>(LwsContext::kMostDroppedInOneRead / 2);
  EXPECT_THAT(unread(), testing::Each(half));
  ServiceUntil([&] { return std::ranges::all_of(unread(), [](int octets) { return octets == 0; }); });
}

TEST_F(LwsContextTest, AtMostABoundOfPeersAreAnsweredAtOnceAndTheOldestCloseFirst) {
  const std::vector<Descriptor> oldest = Answered(3);
  const std::vector<Descriptor> later = Answered(LwsContext::kMostAnswered);
  for (const Descriptor& client : oldest) EXPECT_EQ(HubEndOf(client), -1);
  EXPECT_EQ(std::ranges::count_if(later, [](const Descriptor& client) { return HubEndOf(client) >= 0; }), later.size());
  // The first of them still has its answer to read.
  EXPECT_EQ(ReadAll(later.front()), kAnswer);
}

// Each wake takes only what has come since the last: looking at the whole head each time would cost thousands of
// such heads megabytes a wake.
// Each octet is taken as it comes, but for the last in the socket: a read that emptied it would have the kernel
// acknowledge at once.
TEST_F(LwsContextTest, AHeadThatComesAnOctetAtATimeIsTakenAsItComes) {
  const Descriptor client = Connect("GET / HTTP/1.1\r\n");
  ServiceUntil([&] { return UnreadAtHub(client) == 2; });  // The line break that may end the head waits.
  for (const char octet : std::string("X-A: ") + std::string(200, 'a')) {
    const int held = UnreadAtHub(client);
    Send(client, std::string(1, octet));
    AwaitArrival([&] { return UnreadAtHub(client) == held + 1; });
    ServiceUntil([&] { return UnreadAtHub(client) == 1; });
  }
  Send(client, "\r\n");
  AwaitArrival([&] { return UnreadAtHub(client) == 3; });
  ServiceUntil([&] { return UnreadAtHub(client) == 2; });  // A line break at the end may end the head: it waits.
  Send(client, "\r\n");
  ServiceUntil([&] { return IsReadable(client); });
  EXPECT_EQ(ReadAll(client), kAnswer);
}

// However many heads grow at once, a pass looks at a share of them, and the rest in the passes that follow at once.
TEST_F(LwsContextTest, HeadsThatGrowTogetherAreLookedAtAShareEachPassInTurn) {
  std::vector<Descriptor> clients;
  for (int count = 0; count < 300; ++count) clients.push_back(Connect("GET / HTTP/1.1\r\n"));
  ServiceUntilHeld(clients);

  // Each holds the line break that may end its head. Looked at, all but the last octet are taken.
  for (const Descriptor& client : clients) Send(client, "X");
  const auto holding = [&](int octets) {
    return std::ranges::count_if(clients, [&](const Descriptor& client) { return UnreadAtHub(client) == octets; });
  };
  const auto lookedAt = [&] { return holding(1); };
  AwaitArrival([&] { return holding(3) == static_cast<ptrdiff_t>(clients.size()); });
  context_->Service();
  EXPECT_LE(lookedAt(), 100);
  EXPECT_TRUE(context_->HasPendingWork());
  for (int pass = 0; pass < 10 && context_->HasPendingWork(); ++pass) context_->Service();
  EXPECT_EQ(lookedAt(), static_cast<ptrdiff_t>(clients.size()));
}

// RFC 9112, 9.6: had the hub closed at once, the client's send would fail before it came to read the answer.
TEST_F(LwsContextTest, AClientThatSendsItsWholeRequestBeforeReadingGetsTheAnswer) {
  const std::string head = "POST / HTTP/2.0\r\nContent-Length: 1048576\r\n\r\n";
  const Descriptor client = Connect(head);
  ServiceUntil([&] { return IsReadable(client); });
  ssize_t left = 1 << 20;
  ServiceUntil(
      [&] {
        const ssize_t sent = SendWhatFits(client, left);
        EXPECT_GE(sent, 0) << strerror(errno);
        left -= std::max<ssize_t>(sent, 0);
        return left <= 0 || sent < 0;
      },
      10ms);
  shutdown(client.Get(), SHUT_WR);
  // The head was taken while it was held, but for the line breaks that end it; those and the body are dropped.
  ServiceUntil([&] { return context_->DroppedOctets() == 4 + (1 << 20); }, 10ms);
  EXPECT_EQ(ReadAll(client), kAnswer);
}

TEST_F(LwsContextTest, HundredsOfSlowHeadsAreScreenedAFewEachPassAndThoseThatTimeOutCloseAFewEachPass) {
  std::vector<Descriptor> clients;
  for (int count = 0; count < 400; ++count) clients.push_back(Connect("GET / HTTP/1.1\r\n"));
  ServiceUntilHeld(clients);
  for (const Descriptor& client : clients) Send(client, "\r\n");
  // Heads that end together are judged a few in each pass too.
  AwaitArrival([&] { return std::ranges::all_of(clients, [](auto& client) { return UnreadAtHub(client) == 4; }); });
  context_->Service();
  AwaitWhatTheHubSent(clients);
  EXPECT_LT(CountReadable(clients), clients.size());
  ServiceUntil([&] { return CountReadable(clients) == clients.size(); });
  for (const Descriptor& client : clients) EXPECT_EQ(ReadAll(client), kAnswer);

  clients.clear();
  for (int count = 0; count < 40; ++count) clients.push_back(Connect("GET / HTTP/1.1\r\n"));
  ServiceUntilHeld(clients);  // Each head's time runs from when the hub took its connection.
  now_ += 11s;
  context_->Service();
  AwaitWhatTheHubSent(clients);
  EXPECT_LT(CountReadable(clients), clients.size());
  ServiceUntil([&] { return CountReadable(clients) == clients.size(); });
  for (const Descriptor& client : clients) EXPECT_EQ(ReadAll(client), "");
}

}  // namespace
