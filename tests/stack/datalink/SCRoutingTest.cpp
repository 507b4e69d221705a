// Whole stacks on either side of a router that is a BACnet/SC hub.

#include "SCNetworkFixture.h"
#include "stack/application/client/PropertyArrays.h"
#include "stack/database/BACnetDatabase.h"
#include "stack/datalink/BACnetDataLinkLayer.h"
#include "stack/network/BACnetNetworkLayer.h"
#include "stack/objects/ports/BACnetStackNetworkPortBase.h"
#include "stack/transaction/BACnetStackSentConfirmedRequests.h"

namespace QVRBACnetStack {
namespace {

using testing::AllOf;
using testing::Contains;
using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::StartsWith;

constexpr uint16_t kIpNetwork = 10;
constexpr uint16_t kScNetwork = 20;
constexpr uint16_t kSecondScNetwork = 30;
constexpr uint32_t kSecondScPort = 3;
const std::string kRouterVmac = FakeScHost::Vmac(100);
const std::string kIpPeer(FakeHost::kPeerIpAddress);
const std::string kToRouter = "wss://hub;020000000064";
const std::string kIAm = "10 00 C4 02 05 EF 9E";

auto Frame(const std::string& start, const std::string& content) {
  return AllOf(StartsWith(start), HasSubstr(content));
}

// The router, with node 1 on its hub and one node on BACnet/IP.
class SCRouting : public SCNetwork {
 protected:
  SCRouting() {
    AddIpPort(router_, kIpNetwork, FakeHost::kOwnIpAddress);
    AddIpPort(ipNode_, kLocalNetwork, kIpPeer);
    JoinHub(scNode_);
    Ports().AddPort(1, kIpNetwork, DataLinkType::ipv4);
    Ports().AddPort(2, kScNetwork, DataLinkType::sc);
  }

  BACnetPhysicalRouter& Ports() { return router_.stack.GetNetworkLayer().GetPhysicalRouter(); }
  void StartRouting() {
    traffic_.clear();
    Ports().SetRoutingEnabled(true);
    Settle();
  }

  FakeScHost& AddSecondHubWithNode2() {
    AddScPort(router_, kSecondScPort, kSecondScNetwork);
    Listen(router_, kSecondScPort, "wss://second");
    Ports().AddPort(3, kSecondScNetwork, DataLinkType::sc);
    FakeScHost& node = AddNode(2);
    JoinHub(node, "wss://second");
    return node;
  }

  // Has the client read a property of the peer, and expects that the answer ends its request.
  void ExpectAnswer(FakeScHost& client, uint32_t port, Octets firstHop, uint16_t network, const std::string& mac) {
    traffic_.clear();
    const PropertyArrays objectType(ReadPropertyElement{ObjectType::device, FakeHost::kDevice, PropertyId::objectType});
    const SentRequest request =
        client.stack.SendReadProperty(ConfirmedService::readProperty, {firstHop, port, network, Hex(mac)}, objectType);
    Settle();
    ASSERT_TRUE(request) << log_.Take();
    EXPECT_THAT(traffic_.back(), EndsWith("19 4F 3E 91 08 3F")) << log_.Take();
    EXPECT_FALSE(client.stack.GetDatabase().GetSentConfirmedRequests().IsRequestOutstanding(*request))
        << testing::PrintToString(traffic_);
  }

  FakeScHost& router_ = AddHub(kScNetwork);
  FakeScHost& scNode_ = AddNode(1);
  FakeScHost& ipNode_ = AddNode(50);
};

TEST_F(SCRouting, TheRouterAnnouncesItselfOnBothSides) {
  StartRouting();
  EXPECT_THAT(traffic_, testing::UnorderedElementsAre(
                            Frame("ip 81 0B", "01 80 01 00 14"), Frame("ip 81 0B", "01 80 13 00 0A"),
                            Frame("wss://hub 01 0C", "01 80 01 00 0A"), Frame("wss://hub 01 0C", "01 80 13 00 14")));
  EXPECT_THAT(Send(scNode_, "wss://hub;FFFFFFFFFFFF", "01 80 00 00 0A"),
              Contains(Frame("wss://hub 01 0C", "01 80 01 00 0A")));
}

TEST_F(SCRouting, RequestsAndAnswersCrossInBothDirections) {
  StartRouting();
  ExpectAnswer(scNode_, FakeScHost::kScPort, AsOctets(kToRouter), kIpNetwork, kIpPeer);
  EXPECT_THAT(traffic_, ElementsAre(Frame("wss://hub 01 04", "01 24 00 0A 06 " + kIpPeer + " FF"),
                                    Frame("ip 81 0A", "01 0C 00 14 06 " + FakeScHost::Vmac(1)),
                                    Frame("ip 81 0A", "01 20 00 14 06 " + FakeScHost::Vmac(1) + " FF 30"),
                                    Frame("wss://hub 01 08", kRouterVmac + " 01 08 00 0A 06 " + kIpPeer + " 30")));
  ExpectAnswer(ipNode_, FakeHost::kIpPort, Hex(FakeHost::kOwnIpAddress), kScNetwork, FakeScHost::Vmac(1));
  EXPECT_THAT(traffic_, testing::SizeIs(4));
}

TEST_F(SCRouting, TheRoutersOwnDeviceIsReachedAtItsAddressOnTheFarSide) {
  StartRouting();
  ExpectAnswer(scNode_, FakeScHost::kScPort, AsOctets(kToRouter), kIpNetwork, std::string(FakeHost::kOwnIpAddress));
  ExpectAnswer(ipNode_, FakeHost::kIpPort, Hex(FakeHost::kOwnIpAddress), kScNetwork, kRouterVmac);
}

TEST_F(SCRouting, AGlobalWhoIsFindsEveryDeviceOnce) {
  StartRouting();
  const auto heard = Send(scNode_, "wss://hub;FFFFFFFFFFFF", "01 20 FF FF 00 FF 10 08");
  EXPECT_THAT(heard,
              Contains(Frame("ip 81 0B", "01 28 FF FF 00 00 14 06 " + FakeScHost::Vmac(1) + " FE 10 08")).Times(1));
  EXPECT_THAT(heard, Contains(Frame("wss://hub", "00 0A 06 " + kIpPeer)).Times(1));
  EXPECT_THAT(heard, Contains(Frame("wss://hub", kIAm)).Times(2));

  traffic_.clear();
  ASSERT_TRUE(ipNode_.stack.SendWhoIsWithLimits(0, 400000, {{}, FakeHost::kIpPort, kGlobalBroadcastNetwork, {}}, true));
  Settle();
  EXPECT_THAT(traffic_, Contains(Frame("ip", "00 14 06 " + FakeScHost::Vmac(1))).Times(1));
  EXPECT_THAT(traffic_, Contains(Frame("ip", kIAm)).Times(2));
}

TEST_F(SCRouting, ANodeIsToldOfANetworkThatNobodyReaches) {
  StartRouting();
  EXPECT_THAT(Send(scNode_, kToRouter, "01 20 00 63 01 07 FF 10 08"), Contains(Frame("ip 81 0B", "01 80 00 00 63")));
  traffic_.clear();
  router_.Advance(2);
  EXPECT_THAT(traffic_, ElementsAre(Frame("wss://hub 01 08", "01 80 03 01 00 63")));
}

TEST_F(SCRouting, TwoHubsOfOneRouterAreTwoNetworks) {
  FakeScHost& second = AddSecondHubWithNode2();
  StartRouting();
  EXPECT_THAT(traffic_, Contains(Frame("wss://second 01 0C", "01 80 01 00 0A 00 14")));
  ExpectAnswer(scNode_, FakeScHost::kScPort, AsOctets(kToRouter), kSecondScNetwork, FakeScHost::Vmac(2));
  EXPECT_THAT(traffic_, ElementsAre(StartsWith("wss://hub"), StartsWith("wss://second"), StartsWith("wss://second"),
                                    StartsWith("wss://hub")));
  std::string toRouter = "wss://second;" + ToHex(router_.stack.GetDataLinkLayer().GetSCDataLink(1)->GetVmac());
  std::erase(toRouter, ' ');
  ExpectAnswer(second, FakeScHost::kScPort, AsOctets(toRouter), kIpNetwork, kIpPeer);

  EXPECT_THAT(Send(scNode_, "wss://hub;FFFFFFFFFFFF", "01 00 10 08 09 01 19 01"), ElementsAre(StartsWith("wss://hub")));
}

// A Network_Number being rewritten must not cut a port off: its link keeps serving it, and says so once.
TEST_F(SCRouting, ALinkThatNoPortResolvesToKeepsItsBindingUntilOneDoes) {
  FakeScHost& second = AddSecondHubWithNode2();
  StartRouting();
  auto& portObject = *router_.Device().FindState<BACnetStackNetworkPortBase>(kSecondScPort);
  const std::string stale =
      "Leaving BACnet/SC router data link instance=[1]'s binding (port=[3]) untouched: no configured port resolves";
  const auto countStaleLines = [&] {
    const std::string lines = log_.Take();
    size_t count = 0;
    for (size_t at = lines.find(stale); at != std::string::npos; at = lines.find(stale, at + 1)) ++count;
    return count;
  };

  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(portObject.SetNetworkNumber(99));
    router_.Advance(3);
    Settle();
    EXPECT_EQ(countStaleLines(), 1u) << round;
    EXPECT_EQ(router_.stack.GetDataLinkLayer().GetSCDataLink(1)->GetRouterPort(), 3) << round;
    std::string toRouter = "wss://second;" + ToHex(router_.stack.GetDataLinkLayer().GetSCDataLink(1)->GetVmac());
    std::erase(toRouter, ' ');
    ExpectAnswer(second, FakeScHost::kScPort, AsOctets(toRouter), kIpNetwork, kIpPeer);

    ASSERT_TRUE(portObject.SetNetworkNumber(kSecondScNetwork));
    router_.Advance(1);
    Settle();
    EXPECT_EQ(countStaleLines(), 0u) << round;
  }
}

TEST_F(SCRouting, DataOptionsTravelAsFarAsBACnetSCDoes) {
  AddSecondHubWithNode2();
  StartRouting();
  const std::string option = "3F 00 04 01 04 01 AB";
  const auto heard =
      Send(scNode_, "wss://hub;FFFFFFFFFFFF", "01 20 FF FF 00 FF 10 08 09 01 19 01", "01 01 00 00" + option);
  EXPECT_THAT(heard,
              testing::UnorderedElementsAre(Frame("wss://hub", option), Frame("wss://second", option + " 01 28 FF FF"),
                                            StartsWith("ip 81 0B 00 19 01 28 FF FF")));
}

TEST_F(SCRouting, TwoRouterPortsOnOneHubCarryNothing) {
  Ports().AddPort(3, kSecondScNetwork, DataLinkType::sc);
  StartRouting();
  traffic_.clear();
  router_.ReceiveIp("81 0A 00 0C 01 20 00 14 00 FF 10 08");
  EXPECT_THAT(traffic_, IsEmpty());
  EXPECT_THAT(log_.Take(), HasSubstr("unambiguously its own"));
}

TEST_F(SCRouting, TheProxyAnswersForTheNodesOfAHub) {
  StartRouting();
  scNode_.stack.UpdateDeviceInstance(FakeHost::kDevice, 100);
  router_.Device().FindState<BACnetStackNetworkPortBase>(FakeScHost::kScPort)->SetDeviceAddressProxyEnable(true);
  router_.Advance(1);
  Settle();
  traffic_.clear();
  router_.ReceiveIp("81 0A 00 10 01 20 FF FF 00 FF 10 08 09 64 19 64");
  EXPECT_THAT(traffic_,
              ElementsAre(Frame("ip 81 0A", "01 08 00 14 06 " + FakeScHost::Vmac(1) + " 10 00 C4 02 00 00 64")));
}

TEST_F(SCNetwork, ANodeAnnouncesItsVirtualNetworkOnceItHasAHub) {
  AddHub();
  FakeScHost& node = AddNode(1, kScNetwork);
  ASSERT_TRUE(node.stack.GetNetworkLayer().AddVirtualNetwork(5));
  Settle();
  JoinHub(node);
  Settle();
  EXPECT_THAT(traffic_, Contains(EndsWith("FF FF FF FF FF FF 01 80 01 00 05")).Times(1));
  EXPECT_THAT(traffic_, Contains(EndsWith("FF FF FF FF FF FF 01 80 13 00 14 01")).Times(1));
}

}  // namespace
}  // namespace QVRBACnetStack
