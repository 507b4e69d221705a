#include "platform/net/HeadHold.h"

#include <vector>

#include "ScreenedListener.h"

namespace {

using namespace std::chrono_literals;

using HeadHoldTest = ScreenedListener;

// Each wake takes only what has come since the last: looking at the whole head each time would cost thousands of
// such heads megabytes a wake. Each octet is taken as it comes, but for the last in the socket: a read that emptied
// it would have the kernel acknowledge at once.
TEST_F(HeadHoldTest, AHeadThatComesAnOctetAtATimeIsTakenAsItComes) {
  const Descriptor client = Connect("GET / HTTP/1.1\r\n");
  ASSERT_TRUE(ServiceUntil([&] { return UnreadAtHub(client) == 2; }));  // The line break that may end the head waits.
  std::string rest = "X-A: ";
  rest.append(200, 'a');
  for (const char octet : rest) {
    const int held = UnreadAtHub(client);
    Send(client, std::string(1, octet));
    ASSERT_TRUE(AwaitArrival([&] { return UnreadAtHub(client) == held + 1; }));
    ASSERT_TRUE(ServiceUntil([&] { return UnreadAtHub(client) == 1; }));
  }
  Send(client, "\r\n");
  ASSERT_TRUE(AwaitArrival([&] { return UnreadAtHub(client) == 3; }));
  ASSERT_TRUE(ServiceUntil([&] { return UnreadAtHub(client) == 2; }));  // A line break at the end may end the head.
  Send(client, "\r\n");
  ASSERT_TRUE(ServiceUntil([&] { return IsReadable(client); }));
  EXPECT_EQ(ReadAll(client), kAnswer);
}

// However many heads grow at once, a pass looks at a share of them, and the rest in the passes that follow at once.
TEST_F(HeadHoldTest, HeadsThatGrowTogetherAreLookedAtAShareEachPassInTurn) {
  std::vector<Descriptor> clients;
  for (int count = 0; count < 300; ++count) clients.push_back(Connect("GET / HTTP/1.1\r\n"));
  ASSERT_TRUE(ServiceUntilHeld(clients));

  // Each holds the line break that may end its head. Looked at, all but the last octet are taken.
  for (const Descriptor& client : clients) Send(client, "X");
  const auto holding = [&](int octets) {
    return std::ranges::count_if(clients, [&](const Descriptor& client) { return UnreadAtHub(client) == octets; });
  };
  const auto lookedAt = [&] { return holding(1); };
  ASSERT_TRUE(AwaitArrival([&] { return holding(3) == static_cast<ptrdiff_t>(clients.size()); }));
  context_->Service();
  EXPECT_EQ(lookedAt(), HeadHold::kMostLooksInOnePass);
  EXPECT_TRUE(context_->HasPendingWork());
  for (int pass = 0; pass < 10 && context_->HasPendingWork(); ++pass) context_->Service();
  EXPECT_EQ(lookedAt(), static_cast<ptrdiff_t>(clients.size()));
}

TEST_F(HeadHoldTest, HundredsOfHeadsAreScreenedAFewEachPassAndThoseThatTimeOutCloseAFewEachPass) {
  std::vector<Descriptor> clients;
  for (int count = 0; count < 400; ++count) clients.push_back(Connect("GET / HTTP/1.1\r\n"));
  ASSERT_TRUE(ServiceUntilHeld(clients));
  for (const Descriptor& client : clients) Send(client, "\r\n");
  // Heads that end together are judged a few in each pass too.
  ASSERT_TRUE(AwaitArrival(
      [&] { return std::ranges::all_of(clients, [](auto& client) { return UnreadAtHub(client) == 4; }); }));
  context_->Service();
  ASSERT_TRUE(AwaitWhatTheHubSent(clients));
  EXPECT_EQ(CountReadable(clients), static_cast<size_t>(HeadHold::kMostReleasesInOnePass));
  ASSERT_TRUE(ServiceUntil([&] { return CountReadable(clients) == clients.size(); }));
  for (const Descriptor& client : clients) EXPECT_EQ(ReadAll(client), kAnswer);

  clients.clear();
  for (int count = 0; count < 40; ++count) clients.push_back(Connect("GET / HTTP/1.1\r\n"));
  ASSERT_TRUE(ServiceUntilHeld(clients));  // Each head's time runs from when the hub took its connection.
  now_ += 9s;
  for (int pass = 0; pass < 3; ++pass) context_->Service();
  ASSERT_TRUE(AwaitWhatTheHubSent(clients));
  EXPECT_EQ(CountReadable(clients), 0u);
  now_ += 2s;
  context_->Service();
  ASSERT_TRUE(AwaitWhatTheHubSent(clients));
  EXPECT_EQ(CountReadable(clients), 32u);
  ASSERT_TRUE(ServiceUntil([&] { return CountReadable(clients) == clients.size(); }));
  for (const Descriptor& client : clients) EXPECT_EQ(ReadAll(client), "");
}

}  // namespace
