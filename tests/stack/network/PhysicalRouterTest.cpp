/*
 * Exercises the router's table and its store of held messages directly, without a network layer or
 * real time. The fixture sets up three ports, and its helpers learn routes, apply updates and hold
 * messages at a fixed second. Since time enters only as a RouterTime argument, ageing and
 * refilling are tested by passing later, earlier or standing times. Many tests depend on order,
 * because each call changes the table that the next line inspects.
 */
#include <gtest/gtest.h>

#include "stack/network/messages/BACnetRoutingTableEntry.h"
#include "stack/network/router/BACnetPhysicalRouter.h"
#include "stack/types/tables/BACnetRouterEntry.h"
#include "support/Coding.h"
#include "support/Hex.h"
#include "support/LogCapture.h"

namespace QVRBACnetStack {
namespace {

using enum RouteAction;
using Networks = std::vector<uint16_t>;

// Ages are written as offsets from this second, so kStart + 30 is 30 seconds after the helpers
// acted.
constexpr uint64_t kStart = 1000;

// Leaves hasClock at its default; a time without a clock has to be written out in full.
RouterTime At(uint64_t second, uint32_t tick = 0) { return {second, tick}; }

// Port 1 is on network 10, port 2 on 20, and port 3 on 30.
class PhysicalRouterTest : public testing::Test {
 protected:
  // The announcement flag is cleared last, so that a test finding it set knows its own steps did
  // it.
  PhysicalRouterTest() {
    router_.AddPort(1, 10, DataLinkType::ipv4);
    router_.AddPort(2, 20, DataLinkType::sc);
    router_.AddPort(3, 30, DataLinkType::sc);
    router_.SetRoutingEnabled(true);
    router_.SetStartupAnnouncementPending(false);
  }

  // The MAC is the next hop on that port. An empty string stores a route with no known next hop.
  bool Learn(uint16_t dnet, uint8_t portId, const char* mac = "0A") {
    return router_.LearnRouteFromNetwork(dnet, portId, Hex(mac), At(kStart));
  }
  // A failed ASSERT leaves only this helper, and the calling test goes on.
  void LearnRange(uint16_t first, uint16_t count, uint8_t portId) {
    for (uint16_t dnet = first; dnet < first + count; ++dnet) ASSERT_TRUE(Learn(dnet, portId));
  }
  bool Update(std::vector<BACnetRoutingTableEntry> entries) { return router_.ApplyRoutingTableUpdate(entries); }
  // The route has to exist, since the result of FindRoute is dereferenced unchecked.
  bool IsBusy(uint16_t dnet) const { return router_.FindRoute(dnet)->busySince.has_value(); }
  void Disable(uint8_t portId) { router_.SetPortDisableReason(portId, PortDisableReason::outOfService, true); }

  // The source is compared by its host octets only, so a different UDP port is still the same
  // source. The data repeats the low octet of the network number, which lets a test tell the
  // messages apart: network 91 is held as 5B.
  HoldOutcome Hold(uint16_t dnet, const char* source, size_t dataLength = 1, RouterTime at = At(kStart)) {
    BACnetHeldMessage header{.heldAt = at, .ingressPortId = 1, .comparedReplyLength = kIpv4HostLength, .dnet = dnet};
    header.replyAddress.Assign(Hex(source));
    return router_.HoldMessage(header, std::vector<uint8_t>(dataLength, static_cast<uint8_t>(dnet)));
  }
  // Empties the budget as it counts, so the next call sees only what was refilled in between.
  unsigned SpendSearchTokens(RouterTime now) {
    unsigned granted = 0;
    while (router_.AllowRouteSearch(now)) ++granted;
    return granted;
  }

  // Declared before the router, so it is capturing before the router is built and until after it
  // is destroyed.
  LogCapture log_;
  BACnetPhysicalRouter router_;
};

TEST_F(PhysicalRouterTest, DecidesByTableAndHopCount) {
  Learn(40, 2);
  Learn(41, 1);
  Learn(42, 2);
  router_.SetLearnedRouteBusy(42, 2, true, At(kStart));
  Disable(3);

  constexpr auto kNoRoute = NetworkRejectReason::notConnectedToDNET;
  // A query is ingress port, network and hop count; a decision is action, port, remaining hop
  // count, reject reason and network. Forwarding needs a hop left after the decrement: network 40
  // with hop count 2 goes out with 1, while 1 is dropped unless it was already decremented. A
  // directly attached network is served even at 0.
  const std::pair<RouteQuery, RouteDecision> cases[] = {
      {{1, 0, 255}, {}},
      {{1, 10, 255}, {local, 0, 254, {}, 10}},
      {{1, 0xFFFF, 2}, {globalBroadcast, 0, 1, {}, 0xFFFF}},
      {{1, 0xFFFF, 1}, {drop, 0, 0, {}, 0xFFFF}},
      {{1, 20, 0}, {deliverOnPort, 2, 0, {}, 20}},
      {{1, 40, 2}, {forwardToRouter, 2, 1, {}, 40}},
      {{1, 40, 1}, {drop, 0, 0, {}, 40}},
      {{.ingressPortId = 1, .dnet = 40, .hopCount = 1, .isHopCountDecremented = true}, {forwardToRouter, 2, 1, {}, 40}},
      {{1, 41, 9}, {drop, 0, 8, {}, 41}},  // back the way it came
      {{1, 42, 9}, {rejectBusy, 0, 8, NetworkRejectReason::routerBusy, 42}},
      {{1, 99, 2}, {holdAndSearch, 0, 1, kNoRoute, 99}},
      {{1, 99, 1}, {drop, 0, 0, {}, 99}},
      {{.ingressPortId = 1, .dnet = 99, .isRemoteBroadcast = true}, {drop, 0, 254, {}, 99}},
      {{1, 30, 9}, {holdAndSearch, 0, 8, kNoRoute, 30}},  // its port is disabled
  };
  for (const auto& [query, expected] : cases) {
    EXPECT_EQ(router_.MakeRouteDecision(query), expected) << query.dnet << ", hop count " << +query.hopCount;
  }

  // With routing off, even network 40, which has a known route, gets the default decision.
  router_.SetRoutingEnabled(false);
  EXPECT_EQ(router_.MakeRouteDecision({1, 40, 9}), RouteDecision{});
}

// Neither a port ID nor a network number may be used twice. A lookup by type answers only if one
// port has that type, so the two sc ports give null.
TEST_F(PhysicalRouterTest, KeepsPortsApart) {
  EXPECT_FALSE(router_.AddPort(1, 50, DataLinkType::mstp));
  EXPECT_FALSE(router_.AddPort(4, 20, DataLinkType::mstp));
  EXPECT_EQ(router_.FindPortByNetworkType(DataLinkType::ipv4)->portId, 1);
  EXPECT_EQ(router_.FindPortByNetworkType(DataLinkType::sc), nullptr);
  EXPECT_EQ(router_.GetMaxRoutedNpduLength(2, 3), 61327u);
  // The port with the smaller limit decides for the pair, here the ipv4 one. Port 9 does not
  // exist, and the length falls back to 228.
  EXPECT_EQ(router_.GetMaxRoutedNpduLength(1, 3), 1497u);
  EXPECT_EQ(router_.GetMaxRoutedNpduLength(1, 9), 228u);
}

// Each reason is tracked separately, and the port stays down while one remains. Going down
// discards the messages held from that port.
TEST_F(PhysicalRouterTest, PortComesBackWhenItsLastReasonGoes) {
  Hold(99, "0A 00 00 01 BA C0");
  Disable(1);
  router_.SetPortDisableReason(1, PortDisableReason::dataLinkUnavailable, true);
  EXPECT_EQ(router_.GetHeldMessageCount(), 0u);
  EXPECT_EQ(Hold(99, "0A 00 00 01 BA C0"), HoldOutcome::refused);

  router_.SetPortDisableReason(1, PortDisableReason::outOfService, false);
  // The argument leaves out the networks reached through port 2 itself; network 10 is missing
  // because port 1 still has a reason to be down. The announcement becomes due only once the port
  // is really back.
  EXPECT_EQ(router_.GetReachableNetworks(2), Networks{30});
  EXPECT_FALSE(router_.IsStartupAnnouncementPending());
  router_.SetPortDisableReason(1, PortDisableReason::dataLinkUnavailable, false);
  EXPECT_EQ(router_.GetReachableNetworks(2), (Networks{10, 30}));
  EXPECT_TRUE(router_.IsStartupAnnouncementPending());
}

// Network 20 is directly attached and 50 comes from a table update. Messages from peers can
// neither move, remove nor mark either of them.
TEST_F(PhysicalRouterTest, PeersCannotOverruleWhatIsConfigured) {
  Update({{50, 2}});
  Learn(60, 2);
  for (const uint16_t dnet : {20, 50}) {
    EXPECT_FALSE(Learn(dnet, 1));
    EXPECT_FALSE(router_.ForgetLearnedRoute(dnet, 2));
    EXPECT_FALSE(router_.SetLearnedRouteBusy(dnet, 2, true, At(kStart)));
    EXPECT_EQ(router_.GetRoutePort(dnet)->portId, 2);
  }
  // Learning network 20 on its own port succeeds but changes nothing: it stays an operator route
  // and gains no next hop.
  EXPECT_TRUE(Learn(20, 2));
  EXPECT_TRUE(router_.IsOperatorRoute(20));
  EXPECT_TRUE(router_.GetNextHopMac(20).empty());

  // Only the port that a learned route goes through can withdraw it.
  EXPECT_FALSE(router_.ForgetLearnedRoute(60, 1));
  EXPECT_TRUE(router_.ForgetLearnedRoute(60, 2));
  EXPECT_EQ(router_.GetReachableNetworks(), (Networks{10, 20, 30, 50}));
}

// Marking a whole port busy touches learned routes only, so attached network 20 stays free. A new
// next hop on the same port counts as a refresh, while a change of port starts the route afresh.
TEST_F(PhysicalRouterTest, RefreshKeepsTheBusyMarkAndMovingClearsIt) {
  Learn(40, 2);
  router_.SetLearnedRoutesBusyOnPort(2, true, At(kStart));
  EXPECT_FALSE(IsBusy(20));
  Learn(40, 2, "0B");
  EXPECT_TRUE(IsBusy(40));
  EXPECT_EQ(ToHex(router_.GetNextHopMac(40)), "0B");
  Learn(40, 3, "");
  EXPECT_FALSE(IsBusy(40));
  EXPECT_TRUE(router_.GetNextHopMac(40).empty());
}

TEST_F(PhysicalRouterTest, EvictsTheStalestRouteOfTheFullestPort) {
  // All routes carry the same second, so the order of learning decides which is stalest. Port 1 is
  // at its share of 16; learning 100 again makes 101 the oldest, and 116 pushes it out.
  LearnRange(100, 16, 1);
  Learn(100, 1);
  Learn(116, 1);
  EXPECT_TRUE(router_.FindRoute(100));
  EXPECT_FALSE(router_.FindRoute(101));
  EXPECT_EQ(ReporterOf(log_.Take(), "Evicting the least recently refreshed learned route dnet=[101]"),
            "QVRBACnetStack::BACnetPhysicalRouter::LearnRouteFromNetwork");

  // Port 1 holds 16 routes, 100 and 102 to 116. Ten more reach the limit of 26 learned routes, and
  // the eleventh evicts 102, because port 1 is the fuller port. The three attached networks are
  // counted on top.
  LearnRange(200, 11, 2);
  EXPECT_FALSE(router_.FindRoute(102));
  EXPECT_EQ(router_.GetRoutes().size(), 3u + 26);
  Learn(200, 3);  // a move needs no room
  EXPECT_TRUE(router_.FindRoute(103));

  // A flood on one port takes its own share and no more.
  LearnRange(1000, 500, 3);
  EXPECT_EQ(router_.GetRoutes().size(), 3u + 26);
  // Counted without port 3: networks 10 and 20, and at least 16 learned routes that the flood left
  // on the other ports.
  EXPECT_GE(router_.GetReachableNetworks(3).size(), 2u + 16);
}

// A busy mark ends at exactly 30 seconds and a next hop at 1800. Only the MAC is forgotten then;
// the route keeps its port.
TEST_F(PhysicalRouterTest, BusyMarksAndNextHopsAge) {
  Learn(40, 2);
  router_.SetLearnedRouteBusy(40, 2, true, At(kStart));
  router_.ExpireBusyRoutes(At(kStart + 29));
  EXPECT_TRUE(IsBusy(40));
  router_.ExpireBusyRoutes(At(kStart + 30));
  EXPECT_FALSE(IsBusy(40));

  router_.AgeLearnedNextHops(At(kStart + 1799));
  EXPECT_FALSE(router_.GetNextHopMac(40).empty());
  router_.AgeLearnedNextHops(At(kStart + 1800));
  EXPECT_TRUE(router_.GetNextHopMac(40).empty());
  EXPECT_TRUE(router_.GetRoutePort(40));
}

// The valid entry for 50 comes first each time, yet it is not stored, because a reserved network
// number or an unknown port later in the list refuses the whole update.
TEST_F(PhysicalRouterTest, UpdateIsCheckedWholeBeforeItChangesAnything) {
  EXPECT_FALSE(Update({{50, 1}, {0xFFFF, 1}}));
  EXPECT_FALSE(Update({{50, 1}, {51, 9}}));
  EXPECT_FALSE(router_.FindRoute(50));
  EXPECT_FALSE(router_.IsStartupAnnouncementPending());

  // Port 0 in an entry removes the network, even the attached 20.
  EXPECT_TRUE(Update({{50, 1}, {20, 0}}));
  EXPECT_EQ(router_.GetReachableNetworks(), (Networks{10, 30, 50}));
  EXPECT_TRUE(router_.IsStartupAnnouncementPending());

  // Running out of room is not covered by that check: 40 entries end in a refusal with the table
  // filled to 32 routes.
  std::vector<BACnetRoutingTableEntry> tooMany;
  for (uint16_t dnet = 100; dnet < 140; ++dnet) tooMany.emplace_back(dnet, 1);
  EXPECT_FALSE(Update(tooMany));
  EXPECT_EQ(router_.GetRoutes().size(), 32u);
}

// Taken are the reserved numbers 0 and FFFF, another port's network and a configured route. A
// learned route does not block the number: port 1 becomes network 40 and delivers there directly,
// replacing the route through port 2. Keeping the same number succeeds without an announcement.
TEST_F(PhysicalRouterTest, RenumbersAPortOnlyToAFreeNetwork) {
  Learn(40, 2);
  router_.StoreRoute(50, 2, /*learned=*/false);
  for (const uint16_t taken : {0, 0xFFFF, 20, 50}) EXPECT_FALSE(router_.UpdatePortNetworkNumber(10, taken)) << taken;
  EXPECT_TRUE(router_.UpdatePortNetworkNumber(10, 10));
  EXPECT_FALSE(router_.IsStartupAnnouncementPending());

  EXPECT_TRUE(router_.UpdatePortNetworkNumber(10, 40));
  EXPECT_EQ(router_.GetReachableNetworks(), (Networks{40, 20, 30, 50}));
  EXPECT_EQ(router_.MakeRouteDecision({2, 40}), (RouteDecision{deliverOnPort, 1, 254, {}, 40}));
  EXPECT_TRUE(router_.IsStartupAnnouncementPending());
}

TEST_F(PhysicalRouterTest, ListsTheRoutingTableAndSignsIt) {
  Learn(40, 2);
  Learn(41, 2, "");
  Learn(42, 3);
  router_.SetLearnedRouteBusy(41, 2, true, At(kStart));
  Disable(3);

  std::vector<BACnetRouterEntry> entries;
  ASSERT_TRUE(router_.GetRoutingTableEntries(0, entries));
  std::vector<std::string> encoded;
  for (const BACnetRouterEntry& entry : entries) encoded.push_back(Encoded(entry));
  // Attached networks are not listed. In 09 28 19 0A 29 00 the three tagged values are network 40,
  // next hop 0A and status 0; the empty MAC of 41 appears as 18 with no content. Status is 1 for a
  // busy route and 2 for one whose port is disabled.
  EXPECT_EQ(encoded, (std::vector<std::string>{"09 28 19 0A 29 00", "09 29 18 29 01", "09 2A 19 0A 29 02"}));
  EXPECT_FALSE(router_.GetRoutingTableEntries(40, entries));

  // Two signatures are compared to detect a change, so replacing only the next hop has to show in
  // them.
  std::vector<uint8_t> before, after;
  router_.AppendRoutingStateSignature(before);
  Learn(40, 2, "0B");
  router_.AppendRoutingStateSignature(after);
  EXPECT_NE(before, after);
}

// The first three sources differ only in UDP port and count as one host, so the third message that
// reaches the store is over the limit of two. The message of 1498 octets is refused for its length
// and takes up no slot.
TEST_F(PhysicalRouterTest, HoldsTwoMessagesOfASourceAndFourInAll) {
  EXPECT_EQ(Hold(91, "0A 00 00 01 BA C0", 1498), HoldOutcome::badData);
  EXPECT_EQ(Hold(91, "0A 00 00 01 BA C0", 1497), HoldOutcome::held);
  EXPECT_EQ(Hold(92, "0A 00 00 01 BA C1"), HoldOutcome::held);
  EXPECT_EQ(Hold(93, "0A 00 00 01 BA C2"), HoldOutcome::sourceLimit);
  EXPECT_EQ(Hold(91, "0A 00 00 02 BA C0"), HoldOutcome::held);
  EXPECT_EQ(Hold(94, "0A 00 00 03 BA C0"), HoldOutcome::held);
  EXPECT_EQ(Hold(95, "0A 00 00 04 BA C0"), HoldOutcome::noFreeSlot);

  router_.MarkRouteSearchSent(91, 1);
  EXPECT_TRUE(router_.IsRouteSearchPending(91, 1));
  EXPECT_FALSE(router_.IsRouteSearchPending(91, 2));
  // Both messages for 91 are covered by the one search, so 92 is next. Messages for a network are
  // then taken oldest first.
  EXPECT_EQ(router_.FindHeldMessageAwaitingSearch()->dnet, 92);

  EXPECT_EQ(router_.TakeHeldMessageForNetwork(91)->dataLength, 1497u);
  EXPECT_EQ(ToHex(router_.TakeHeldMessageForNetwork(91)->GetData()), "5B");
  EXPECT_FALSE(router_.TakeHeldMessageForNetwork(91));
  EXPECT_EQ(router_.GetHeldMessageCount(), 2u);
}

TEST_F(PhysicalRouterTest, HeldMessageExpiresWhateverTheClockDoes) {
  struct Case {
    const char* clock;
    RouterTime heldAt, notYet, expired;
  };
  // Two seconds of clock expire a message, and a clock that steps back expires it at once. With
  // the clock standing, 10'000 ticks do it; once the clock has moved one second, it takes 15'000
  // from the time of holding, here 20'000 to 35'000.
  const Case cases[] = {
      {"runs", At(100), At(101), At(102)},
      {"steps back", At(200), At(200), At(199)},
      {"stands still", At(300, 5), At(300, 10'004), At(300, 10'005)},
      {"stops after a second of 3000 ticks", At(400, 20'000), At(401, 23'000), At(401, 35'000)},
  };
  for (const Case& each : cases) {
    Hold(99, "0A 00 00 01 BA C0", 1, each.heldAt);
    EXPECT_FALSE(router_.TakeExpiredHeldMessage(each.notYet)) << each.clock;
    // One tick before expiry at the earlier second. Where the tick is 0 nothing is subtracted,
    // which keeps the unsigned value from wrapping.
    EXPECT_FALSE(router_.TakeExpiredHeldMessage(At(each.notYet.second, each.expired.tick - (each.expired.tick > 0))))
        << each.clock;
    EXPECT_TRUE(router_.TakeExpiredHeldMessage(each.expired)) << each.clock;
  }
}

// The budget holds at most 8 and gains 2 a second; a clock stepping back counts as one second.
// Ticks add nothing while there is a clock, but without one 10'000 ticks give 4.
TEST_F(PhysicalRouterTest, SearchBudgetRefillsByClockOrTicks) {
  EXPECT_EQ(SpendSearchTokens(At(kStart)), 8u);
  EXPECT_EQ(SpendSearchTokens(At(kStart, 50'000)), 0u);
  EXPECT_EQ(SpendSearchTokens(At(kStart + 1)), 2u);
  EXPECT_EQ(SpendSearchTokens(At(kStart + 3600)), 8u);
  EXPECT_EQ(SpendSearchTokens(At(0)), 2u);
  EXPECT_EQ(SpendSearchTokens({0, 10'000, /*hasClock=*/false}), 4u);
}

}  // namespace
}  // namespace QVRBACnetStack
