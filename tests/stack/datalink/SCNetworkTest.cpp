// Whole stacks that talk to each other.

#include "SCNetworkFixture.h"

namespace QVRBACnetStack {
namespace {

using testing::ElementsAre;
using testing::StartsWith;

const std::string kRead = "01 04 00 05 09 0C 0C 02 3F FF FF 19 4F";

TEST_F(SCNetwork, UnicastsMoveFromTheHubToADirectConnection) {
  AddHub();
  FakeScHost& client = AddNode(1);
  FakeScHost& server = AddNode(2);
  ASSERT_TRUE(client.Link().SetDirectConnectConfig(true, false));
  ASSERT_TRUE(server.Link().AddDirectConnectAcceptUri("wss://two") &&
              server.Link().SetDirectConnectConfig(false, true));
  JoinHub(client);
  JoinHub(server);

  const auto frame = [](const std::string& start) { return StartsWith("wss://" + start); };
  const std::string destination = "wss://hub;020000000002";
  EXPECT_THAT(Send(client, destination, kRead),
              ElementsAre(frame("hub 01 04"), frame("hub 02 04"), frame("hub 01 08"), frame("hub 02 08"),
                          frame("hub 01 04"), frame("hub 03 04"), frame("hub 01 08"), frame("hub 03 08")));
  EXPECT_THAT(Send(client, destination, kRead),
              testing::IsSupersetOf({frame("hub 01 08"), frame("two 06"), frame("two 07")}));
  EXPECT_THAT(Send(client, destination, kRead),
              ElementsAre("wss://two 01 00 00 03 " + kRead, frame("two 01 00 00 03 01 00 30 09")));

  traffic_.clear();
  client.Advance(20);
  EXPECT_THAT(traffic_, testing::IsEmpty()) << "the answer has ended the request, so there is no retry";
}

TEST_F(SCNetwork, AHubThatJoinsItselfHearsEachMessageOnce) {
  FakeScHost& hub = AddHub();
  FakeScHost& node = AddNode(1);
  JoinHub(hub);
  JoinHub(node);
  const auto answers = [](const std::string& apdu) {
    return testing::Contains(testing::AllOf(testing::ContainsRegex("hub 01 0[8C]"), testing::HasSubstr(apdu))).Times(1);
  };
  EXPECT_THAT(Send(node, "wss://hub;020000000064", kRead), answers("01 00 30 09"));
  EXPECT_THAT(Send(node, "wss://hub;FFFFFFFFFFFF", "01 00 10 08"), answers("10 00 C4"));
}

}  // namespace
}  // namespace QVRBACnetStack
