#include "platform/net/AnsweredDrain.h"

#include <sys/socket.h>

#include <cerrno>
#include <vector>

#include "ScreenedListener.h"

namespace {

using namespace std::chrono_literals;

using AnsweredDrainTest = ScreenedListener;

TEST_F(AnsweredDrainTest, APeerThatSendsWithoutEndIsReadAtAPaceAndClosedAtTheDeadline) {
  const Descriptor client = Connect("POST / HTTP/2.0\r\n\r\n");
  // Megabytes wait in the hub's receive buffer and in the client's send buffer.
  for (ssize_t sent; (sent = SendWhatFits(client, 1 << 20)) > 0;) {
  }
  uint64_t before = 0;
  ASSERT_TRUE(ServiceUntil([&] {
    EXPECT_LE(context_->DroppedOctets() - before, 64u << 10);
    before = context_->DroppedOctets();
    SendWhatFits(client, 1 << 20);
    return IsReadable(client);
  }));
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
  ASSERT_TRUE(
      ServiceUntil([&] { return SendWhatFits(client, 1 << 20) >= 0 && context_->DroppedOctets() > dropped; }, 100ms));

  now_ += 3s;
  ASSERT_TRUE(ServiceUntil([&] { return SendWhatFits(client, 1 << 20) < 0; }));
  EXPECT_THAT(errno, testing::AnyOf(EPIPE, ECONNRESET));
}

// The clock stands still: no connection's own share of a period runs out, or comes anew.
TEST_F(AnsweredDrainTest, PeersShareOneBudgetEachWakeAndTakeTurnsAtIt) {
  constexpr size_t kSent = AnsweredDrain::kMostDroppedInOneRead * 3 / 2;
  std::vector<Descriptor> clients;
  ASSERT_TRUE(Answered(6, clients));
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
  ASSERT_TRUE(AwaitArrival(
      [&] { return std::ranges::all_of(unread(), [&](int octets) { return octets == static_cast<int>(kSent); }); }));

  // Each wake reads two of them, and the next wake the next two.
  for (int wake = 0; wake < 3; ++wake) {
    const uint64_t before = context_->DroppedOctets();
    context_->Service();
    EXPECT_EQ(context_->DroppedOctets() - before, AnsweredDrain::kMostDroppedInOneWake);
    pollList_.SocketWait(1ms, true);
  }
  const int half = static_cast<int>(AnsweredDrain::kMostDroppedInOneRead / 2);
  EXPECT_THAT(unread(), testing::Each(half));
  ASSERT_TRUE(ServiceUntil([&] { return std::ranges::all_of(unread(), [](int octets) { return octets == 0; }); }));
}

TEST_F(AnsweredDrainTest, AtMostABoundOfPeersAreAnsweredAtOnceAndTheOldestCloseFirst) {
  std::vector<Descriptor> oldest;
  ASSERT_TRUE(Answered(3, oldest));
  std::vector<Descriptor> later;
  ASSERT_TRUE(Answered(AnsweredDrain::kMostAnswered, later));
  for (const Descriptor& client : oldest) EXPECT_EQ(HubEndOf(client), -1);
  EXPECT_EQ(std::ranges::count_if(later, [](const Descriptor& client) { return HubEndOf(client) >= 0; }), later.size());
  // The first of them still has its answer to read.
  EXPECT_EQ(ReadAll(later.front()), kAnswer);
}

// RFC 9112, 9.6: had the hub closed at once, the client's send would fail before it came to read the answer.
TEST_F(AnsweredDrainTest, AClientThatSendsItsWholeRequestBeforeReadingGetsTheAnswer) {
  const std::string head = "POST / HTTP/2.0\r\nContent-Length: 1048576\r\n\r\n";
  const Descriptor client = Connect(head);
  ASSERT_TRUE(ServiceUntil([&] { return IsReadable(client); }));
  ssize_t left = 1 << 20;
  ASSERT_TRUE(ServiceUntil(
      [&] {
        const ssize_t sent = SendWhatFits(client, left);
        EXPECT_GE(sent, 0) << strerror(errno);
        left -= std::max<ssize_t>(sent, 0);
        return left <= 0 || sent < 0;
      },
      10ms));
  shutdown(client.Get(), SHUT_WR);
  // The head was taken while it was held, but for the line breaks that end it; those and the body are dropped.
  ASSERT_TRUE(ServiceUntil([&] { return context_->DroppedOctets() == 4 + (1 << 20); }, 10ms));
  EXPECT_EQ(ReadAll(client), kAnswer);
}

}  // namespace
