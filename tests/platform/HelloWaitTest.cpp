#include "platform/net/HelloWait.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <algorithm>
#include <string>
#include <vector>

#include "hub/support/FreePort.h"
#include "hub/support/LoopbackEnds.h"
#include "platform/net/EventLoop.h"
#include "platform/net/ListeningSocket.h"
#include "platform/net/PollList.h"

namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;

// A handshake record of 300 octets, as a ClientHello's first record begins.
const std::string kRecordHeader = "\x16\x03\x01\x01\x2c"s;
const std::string kRecord = kRecordHeader + std::string(300, 'h');

// Connections taken from a listening socket on loopback to wait for their first records, on a clock that the test
// moves.
class HelloWaitTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(listener_ && loop_); }

  /// The client's end of a connection that now waits.
  testing::AssertionResult Waiting(Descriptor& client) {
    client = Descriptor(socket(AF_INET, SOCK_STREAM, 0));
    const sockaddr_in address{AF_INET, htons(port_), {htonl(INADDR_LOOPBACK)}, {}};
    if (connect(client.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      return testing::AssertionFailure() << "the connection failed";
    }
    std::optional<ListeningSocket::Arrival> arrival;
    if (!LoopbackEnds::Await([&] { return (arrival = listener_->Accept()).has_value(); })) {
      return testing::AssertionFailure() << "the listener never took the connection";
    }
    wait_.Wait(std::move(arrival->socket), std::to_string(++count_), 1);
    return testing::AssertionSuccess();
  }

  /// Whether it reached the hub's end.
  static testing::AssertionResult Send(const Descriptor& client, const std::string& octets) {
    if (send(client.Get(), octets.data(), octets.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(octets.size())) {
      return testing::AssertionFailure() << "the send failed";
    }
    if (!LoopbackEnds::Await([&] { return LoopbackEnds::Delivered(client.Get()); })) {
      return testing::AssertionFailure() << "what was sent never reached the hub's end";
    }
    return testing::AssertionSuccess();
  }

  /// The peers of those handed on; the library gets each socket readable again from its first octet.
  std::vector<std::string> Come() {
    std::vector<std::string> peers;
    while (wait_.AnyCome()) {
      const HelloWait::Come come = wait_.TakeFirstCome();
      int lowWater = 0;
      socklen_t size = sizeof lowWater;
      getsockopt(come.socket.Get(), SOL_SOCKET, SO_RCVLOWAT, &lowWater, &size);
      EXPECT_EQ(lowWater, 1) << come.peer;
      peers.push_back(come.peer);
    }
    return peers;
  }

  const uint16_t port_ = FreePort();
  std::unique_ptr<ListeningSocket> listener_ = ListeningSocket::Open("127.0.0.1", port_);
  PollList pollList_;
  std::unique_ptr<EventLoop> loop_ = EventLoop::Create(pollList_);
  std::chrono::steady_clock::time_point now_{};
  HelloWait wait_{*loop_, [this] { return now_; }, 10s};
  int count_ = 0;
};

TEST_F(HelloWaitTest, HandsOnEachOnceItsRecordIsWholeInTheOrderTheyCame) {
  Descriptor first, second, third;
  ASSERT_TRUE(Waiting(first));
  ASSERT_TRUE(Waiting(second));
  ASSERT_TRUE(Waiting(third));
  ASSERT_TRUE(Send(first, kRecordHeader + "part"));
  ASSERT_TRUE(Send(second, kRecord));
  loop_->RunOnce();
  EXPECT_EQ(Come(), std::vector<std::string>{"2"});
  // Until the rest of its record has come, the first one's socket does not even wake the loop.
  ASSERT_TRUE(Send(first, "more"));
  EXPECT_EQ(pollList_.SocketWait(0ms, true), 0);
  ASSERT_TRUE(Send(first, kRecord.substr(kRecordHeader.size() + 8)));
  ASSERT_TRUE(Send(third, kRecord));
  loop_->RunOnce();
  EXPECT_EQ(Come(), (std::vector<std::string>{"1", "3"}));
  EXPECT_TRUE(wait_.IsEmpty());
}

// The library refuses what is no handshake, and closes what has ended, at once and at no cost.
TEST_F(HelloWaitTest, HandsOnAtOnceWhatTheLibraryNeedsNoShareFor) {
  Descriptor notTls, ended;
  ASSERT_TRUE(Waiting(notTls));
  ASSERT_TRUE(Waiting(ended));
  ASSERT_TRUE(Send(notTls, "GET / HTTP/1.1\r\n"));
  ASSERT_TRUE(Send(ended, kRecordHeader));
  shutdown(ended.Get(), SHUT_WR);
  std::vector<std::string> come;
  ASSERT_TRUE(LoopbackEnds::Await([&] {
    loop_->RunOnce();
    std::ranges::copy(Come(), std::back_inserter(come));
    return come.size() == 2;
  }));
  std::ranges::sort(come);
  EXPECT_EQ(come, (std::vector<std::string>{"1", "2"}));
}

TEST_F(HelloWaitTest, ClosesThoseWhoseRecordDoesNotComeInTimeAFewAtATime) {
  std::vector<Descriptor> clients(40);
  for (Descriptor& client : clients) ASSERT_TRUE(Waiting(client));
  now_ += 10s - 1ms;
  EXPECT_FALSE(wait_.HasLate());
  now_ += 1ms;
  EXPECT_TRUE(wait_.HasLate());
  wait_.CloseLate();
  const auto closed = [&] {
    return std::ranges::count_if(clients,
                                 [](const Descriptor& client) { return LoopbackEnds::ServerEndOf(client.Get()) < 0; });
  };
  EXPECT_EQ(closed(), 32);
  wait_.CloseLate();
  EXPECT_EQ(closed(), 40);
  EXPECT_TRUE(wait_.IsEmpty());
}

}  // namespace
