/*
 * Runs the whole network layer as a router between two IPv4 networks and compares what it sends
 * with what it should. Receive passes in one message from a peer, Wait lets time pass, and both
 * return the resulting traffic as text: port, a slash, the peer or * for a broadcast, then the
 * octets, joined by bars. Time moves through Wait, which decides when budgets refill and held
 * messages expire. Routes to networks that are not attached are taught by router messages within
 * each test.
 */
#include <gmock/gmock.h>

#include "NetworkLayerFixture.h"

namespace QVRBACnetStack {
namespace {

using testing::HasSubstr;

// An Unconfirmed-Request that nobody answers, and the source that the router adds for peer 5 on network 10.
const std::string kApdu = " 10 08 09 01 19 01";
// Network 10, address length 6, the IPv4 address of peer 5 and its UDP port. The leading space
// lets the pieces be joined into one hex string.
const std::string kSource = " 00 0A 06 C0 A8 01 05 BA C0";

std::string Padding(size_t length) { return " " + ToHex(std::vector<uint8_t>(length)); }

// Between network 10 (0A) on port 1 and network 20 (14) on port 2.
class RoutingTest : public NetworkLayerFixture {
 protected:
  RoutingTest() {
    for (const uint8_t port : {1, 2}) {
      router_.AddPort(port, port * 10, DataLinkType::ipv4);
      AddPort(port, port * 10);
    }
    router_.SetRoutingEnabled(true);
    // Collects the startup traffic now, so that it does not mix with the output a test checks.
    announcements_ = Wait(0);
  }

  // Peer 7 on port 2 reaches network 40 (28).
  std::string LearnNetwork40() { return Receive(2, 7, "01 80 01 00 28", kBroadcast); }
  // Control octet 24 announces a destination and an expected reply: address 63 on network 40, with
  // hop count 255.
  std::string SendToNetwork40() { return Receive(1, 5, "01 24 00 28 01 63 FF" + kApdu); }

  // Refers to the router inside the layer under test, so changes made here take effect on the next
  // message received.
  BACnetPhysicalRouter& router_ = layer_.GetPhysicalRouter();
  std::string announcements_;
};

TEST_F(RoutingTest, AnnouncesItselfOnce) {
  // Each port hears which network lies behind the other one (type 01), and then its own number
  // (type 13) with the flag for a configured number.
  EXPECT_EQ(announcements_,
            "1/*: 01 80 01 00 14 | 2/*: 01 80 01 00 0A | 1/*: 01 80 13 00 0A 01 | 2/*: 01 80 13 00 14 01");
  EXPECT_EQ(Wait(60), "");
}

TEST_F(RoutingTest, ForwardsOrRejects) {
  LearnNetwork40();
  // On the last hop the destination and hop count are removed, so 27 becomes 0F and only the
  // source is added. A source already present is kept, and hop count 09 becomes 08. Two or eight
  // address octets do not fit an IPv4 port and draw a reject with reason 6, which for a sender on
  // network 50 goes back through peer 5.
  const std::pair<std::string, std::string> cases[] = {
      {"01 27 00 14 06 C0 A8 02 09 BA C0 FF" + kApdu, "2/9: 01 0F" + kSource + kApdu},
      {"01 20 00 14 00 FF" + kApdu, "2/*: 01 08" + kSource + kApdu},
      {"01 20 FF FF 00 02" + kApdu, "2/*: 01 28 FF FF 00" + kSource + " 01" + kApdu},
      {"01 20 FF FF 00 01" + kApdu, ""},
      {"01 28 00 28 01 63 00 32 01 07 09" + kApdu, "2/7: 01 28 00 28 01 63 00 32 01 07 08" + kApdu},
      {"01 A0 00 28 00 FF 80 01 04 AB", "2/7: 01 A8 00 28 00" + kSource + " FE 80 01 04 AB"},
      {"01 20 00 14 06 C0 A8 02 0A BA C0 FF" + kApdu, ""},  // our own address there
      {"01 20 00 14 02 01 02 FF" + kApdu, "1/5: 01 80 03 06 00 14"},
      {"01 20 00 14 08 01 02 03 04 05 06 07 08 FF" + kApdu, "1/5: 01 80 03 06 00 14"},
      {"01 28 00 14 02 01 02 00 32 01 07 FF" + kApdu, "1/5: 01 A0 00 32 01 07 FF 03 06 00 14"},
      {"01 80 80 01 04", "1/5: 01 80 03 03 00 00"},
  };
  for (const auto& [npdu, expected] : cases) {
    // Gives the budget for rejects a second to refill between cases.
    Wait(1);
    EXPECT_EQ(Receive(1, 5, npdu), expected) << npdu;
  }
}

// The outgoing header takes 16 octets: 6 up to the destination address, 9 for the added source and
// 1 for the hop count. With 1481 octets of data that makes exactly 1497, the most an IPv4 port
// takes, and one more draws reject reason 4. A network message counts its type octet as data.
TEST_F(RoutingTest, RejectsWhatItsOwnHeaderMakesTooLong) {
  LearnNetwork40();
  EXPECT_THAT(Receive(1, 5, "01 20 00 28 01 63 FF" + Padding(1481)), HasSubstr("2/7: 01 28 00 28"));
  EXPECT_EQ(Receive(1, 5, "01 20 00 28 01 63 FF" + Padding(1482)), "1/5: 01 80 03 04 00 28");
  EXPECT_THAT(Receive(1, 5, "01 A0 00 28 01 63 FF 04" + Padding(1480)), HasSubstr("2/7: 01 A8 00 28"));
  EXPECT_EQ(Receive(1, 5, "01 A0 00 28 01 63 FF 04" + Padding(1482)), "1/5: 01 80 03 04 00 28");
}

// The first message starts the search and the second waits for the same one in silence. The third
// exceeds the two held per source and is rejected. Once the route is learned, both leave in their
// original order, and the final Wait shows that none is left to expire.
TEST_F(RoutingTest, HoldsMessagesUntilTheRouteIsFound) {
  EXPECT_EQ(SendToNetwork40(), "2/*: 01 80 00 00 28");
  EXPECT_EQ(Receive(1, 5, "01 A0 00 28 01 63 FF 00"), "");
  EXPECT_EQ(SendToNetwork40(), "1/5: 01 80 03 01 00 28");
  EXPECT_EQ(LearnNetwork40(), "2/7: 01 2C 00 28 01 63" + kSource + " FE" + kApdu + " | 2/7: 01 A8 00 28 01 63" +
                                  kSource + " FE 00 | 1/*: 01 80 01 00 28");
  EXPECT_EQ(Wait(2), "");
}

// Two seconds without an answer end the hold. The reject is addressed to network 50, where the
// message came from, and not just to peer 5, which passed it on.
TEST_F(RoutingTest, RejectsAHeldMessageThatNoRouterClaims) {
  Receive(1, 5, "01 28 00 28 01 63 00 32 01 07 FF" + kApdu);
  EXPECT_EQ(Wait(1), "");
  EXPECT_EQ(Wait(1), "1/5: 01 A0 00 32 01 07 FF 03 01 00 28");
}

TEST_F(RoutingTest, AFloodDrawsOnlyWhatTheBudgetsAllow) {
  const auto countAnswered = [&](const std::string& npdu) {
    int count = 0;
    for (int round = 0; round < 20; ++round) count += !Receive(1, 5, npdu).empty();
    return count;
  };
  // No time passes between rounds, so the counts are the full budgets: 4 rejects and 4 passed-on
  // advertisements for one source, and 8 route searches.
  EXPECT_EQ(countAnswered("01 20 00 14 02 01 02 FF" + kApdu), 4);
  EXPECT_EQ(countAnswered("01 80 01 00 32"), 4);
  EXPECT_EQ(countAnswered("01 80 00 00 63"), 8);

  // The search budget is spent, so the message is held without a search, which follows a second
  // later.
  EXPECT_EQ(SendToNetwork40(), "");
  EXPECT_EQ(Wait(1), "2/*: 01 80 00 00 28");
}

TEST_F(RoutingTest, AnswersForNetworksBehindItsOtherPorts) {
  LearnNetwork40();
  // The answer on port 1 lists only what lies beyond other ports. That is why the same question
  // about 40 gets no answer on port 2, where 40 is reached.
  EXPECT_THAT(Receive(1, 5, "01 80 00", kBroadcast), testing::EndsWith(": 01 80 01 00 14 00 28"));
  EXPECT_THAT(Receive(1, 5, "01 80 00 00 28", kBroadcast), testing::EndsWith(": 01 80 01 00 28"));
  EXPECT_EQ(Receive(2, 5, "01 80 00 00 28", kBroadcast), "");
  EXPECT_EQ(Receive(1, 5, "01 80 00 00 63", kBroadcast), "2/*: 01 88" + kSource + " 00 00 63");
  // The source claims network 20, which is attached to port 2, although the message arrived on
  // port 1; it is not passed on.
  EXPECT_EQ(Receive(1, 5, "01 88 00 14 01 07 00 00 63", kBroadcast), "");
}

// The advertisement names a source on network 50, but traffic has to go to peer 7, which delivered
// it on this network.
TEST_F(RoutingTest, TheNextHopIsTheNeighbourEvenForARelayedAdvertisement) {
  Receive(2, 7, "01 88 00 32 06 0A 00 00 63 BA C0 01 00 28", kBroadcast);
  EXPECT_THAT(SendToNetwork40(), testing::StartsWith("2/7: "));
}

TEST_F(RoutingTest, HeedsAndPassesOnCongestionAndRejects) {
  LearnNetwork40();
  // Network 10 is not reached through port 2, so a busy notice for it from there has no effect.
  EXPECT_EQ(Receive(2, 7, "01 80 04 00 0A", kBroadcast), "");
  EXPECT_EQ(Receive(2, 7, "01 80 04 00 28", kBroadcast), "1/*: 01 80 04 00 28");
  EXPECT_EQ(SendToNetwork40(), "1/5: 01 80 03 02 00 28");
  // Without a list of networks, the notice frees every busy route through that port.
  EXPECT_EQ(Receive(2, 7, "01 80 05", kBroadcast), "1/*: 01 80 05");
  EXPECT_THAT(SendToNetwork40(), testing::StartsWith("2/7: "));

  // The source fields serve as the destination here, since both have the same layout. The reject
  // is passed on to peer 5, and the router also forgets its route to 40.
  EXPECT_EQ(Receive(2, 7, "01 A0" + kSource + " FF 03 01 00 28"), "1/5: 01 88 00 14 06 C0 A8 02 07 BA C0 03 01 00 28");
  EXPECT_FALSE(router_.FindRoute(40));
}

// A step of handling a message reports as the handler that its caller entered.
TEST_F(RoutingTest, LinesOfAStepNameTheHandler) {
  const std::string kLayer = "QVRBACnetStack::BACnetNetworkLayer::";
  const struct {
    std::string npdu;
    bool broadcast;
    const char* line;
    std::string reporter;
  } cases[] = {
      {"01 20 00 14 02 01 02 FF" + kApdu, false, "Refusing to deliver dnet=[20]", kLayer + "RouteIncomingNPDU"},
      {"01 80 00 00 00", kBroadcast, "Ignoring a Who-Is-Router-To-Network for network=[0]",
       kLayer + "ProcessWhoIsRouterToNetwork"},
      {"01 A0 00 63 00 FF 03 01 00 63", false, "Not relaying a RejectMessageToNetwork for dnet=[99]",
       kLayer + "ProcessRejectMessageToNetwork"},
      {"01 28 00 28 01 63 00 14 07 01 02 03 04 05 06 07 FF" + kApdu, false, "unusable SNET=[20]/SLEN=[7];",
       kLayer + "SendRejectMessageToNetwork"},
      {"01 80 06 01 00 28 02 00", false, "Ignoring an InitializeRoutingTable carrying [1] ports",
       kLayer + "ProcessInitializeRoutingTable"},
  };
  for (const auto& [npdu, broadcast, line, reporter] : cases) {
    Wait(1);
    // Drops what was logged before, so that only this case's lines are searched.
    log_.Take();
    Receive(1, 5, npdu, broadcast);
    EXPECT_EQ(ReporterOf(log_.Take(), line), reporter) << npdu;
  }

  // Without a system time callback a message is not held, since its expiry could not be told.
  host_.callbacks.CallbackGetSystemTime = nullptr;
  SendToNetwork40();
  EXPECT_EQ(ReporterOf(log_.Take(), "Not holding a message for dnet=[40]"), kLayer + "SearchForRoute");
}

// While updates are not accepted, the request gets no answer and network 40 is not added, as the
// final listing shows. An update with no entries changes nothing and asks for the table: each
// entry is a network, its port and a zero length, and virtual network 5 appears on port 3.
TEST_F(RoutingTest, TakesATableUpdateOnlyWhenAllowedTo) {
  EXPECT_EQ(Receive(1, 5, "01 80 06 01 00 28 02 00"), "");
  layer_.SetAcceptRoutingTableUpdates(true);
  EXPECT_THAT(Receive(1, 5, "01 80 06 01 00 32 02 00"), testing::StartsWith("1/5: 01 80 07 | "));
  layer_.AddVirtualNetwork(5);
  Wait(0);
  EXPECT_THAT(Receive(1, 5, "01 80 06 00"),
              HasSubstr("1/5: 01 80 07 04 00 0A 01 00 00 14 02 00 00 32 02 00 00 05 03 00"));
}

}  // namespace
}  // namespace QVRBACnetStack
