#include "platform/net/HeldHead.h"

#include <gmock/gmock.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/net/HeadEnd.h"

namespace {

struct Held {
  HeldHead head;
  std::string socket;  // what is left in it
};

// As the listener takes a head: each time the socket reads as readable, more having come than the breaks left.
Held TakeInReadsOf(std::string_view octets, size_t size, size_t most = 4096) {
  Held held{HeldHead(most), ""};
  for (size_t at = 0; at < octets.size(); at += size) {
    held.socket.append(octets.substr(at, size));
    if (held.head.GetState() != HeldHead::State::coming || held.socket.size() <= held.head.Untaken()) continue;
    held.socket.erase(0, held.head.Take(std::string_view(held.socket).substr(0, held.head.Room())));
  }
  return held;
}

TEST(HeldHead, LeavesTheEndOfTheHeadAndWhatFollowsInTheSocketHoweverItComes) {
  using State = HeldHead::State;
  struct Case {
    std::string_view octets;
    std::string_view taken;
    size_t untaken;
    State state;
  };
  const Case cases[] = {
      {"POST /a HTTP/1.1\r\nContent-Length: 2\r\n\r\n{}", "POST /a HTTP/1.1\r\nContent-Length: 2", 4, State::ended},
      {"GET / HTTP/1.1\nHost: a\n\nGET / HTTP/1.1\n\n", "GET / HTTP/1.1\nHost: a", 2, State::ended},
      {"\r\nGET / HTTP/1.1\r\n\r\n", "\r\nGET / HTTP/1.1", 4, State::ended},
      {"GET / HTTP/1.1\r\nHost: a\r\n\r", "GET / HTTP/1.1\r\nHost: a", 3, State::coming},
      {"\x16\x03\x01\x02\x00", "", 0, State::notARequest},
  };
  for (const Case& test : cases) {
    for (const size_t size : {1, 2, 5, 100}) {
      const Held held = TakeInReadsOf(test.octets, size);
      EXPECT_EQ(held.head.Taken(), test.taken) << testing::PrintToString(test.octets) << size;
      EXPECT_EQ(held.head.Untaken(), test.untaken) << testing::PrintToString(test.octets) << size;
      EXPECT_EQ(held.head.GetState(), test.state) << testing::PrintToString(test.octets) << size;
      EXPECT_EQ(held.head.Taken() + held.socket, test.octets);
      // The library is never given in front of the socket what ends a head, whatever the screen replaced, and
      // finds the end in the socket.
      if (test.state != State::ended) continue;
      const std::pair<size_t, std::string_view> replacements[] = {{0, ""}, {test.taken.size(), "GET /b HTTP/1.1"}};
      for (const auto& [replaced, replacement] : replacements) {
        size_t inSocket = 0;
        const std::string first = held.head.ReadFirst(replaced, replacement, inSocket);
        EXPECT_EQ(inSocket, 0u);
        EXPECT_EQ(HeadEnd::Find(first), std::string::npos) << testing::PrintToString(test.octets);
        EXPECT_NE(HeadEnd::Find(first + held.socket), std::string::npos) << testing::PrintToString(test.octets);
      }
    }
  }
}

TEST(HeldHead, TakesAllOfAHeadThatFillsTheHoldAndStopsAtAPeerThatCloses) {
  const Held full = TakeInReadsOf("GET /aaaaaaaaaa\r\n\r\n", 3, 12);
  EXPECT_EQ(full.head.GetState(), HeldHead::State::full);
  EXPECT_EQ(full.head.Taken(), "GET /aaaaaaa");
  EXPECT_EQ(full.head.Untaken(), 0u);

  HeldHead closed(4096);
  EXPECT_EQ(closed.Take("GET / HTTP/1.1\r\n"), 14u);
  EXPECT_EQ(closed.Take("\r\n"), 0u);  // readable, and nothing new: the peer has closed
  EXPECT_EQ(closed.GetState(), HeldHead::State::stopped);
}

}  // namespace
