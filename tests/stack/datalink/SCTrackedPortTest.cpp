#include "SCNodeFixture.h"
#include "stack/network/BACnetNetworkLayer.h"
#include "stack/objects/ports/BACnetStackNetworkPortSC.h"

namespace QVRBACnetStack {
namespace {

using testing::HasSubstr;
using enum PropertyId;

const std::string kAbsent = "error 2/32";

std::string Text(const std::string& text) {
  const uint8_t header[] = {0x75, static_cast<uint8_t>(text.size() + 1), 0x00};
  return text.empty() ? "71 00" : ToHex(header) + " " + ToHex(AsOctets(text));
}

class SCTrackedPort : public SCNodeFixture {
 protected:
  void EnableHubFunction(uint16_t maximumPeers = 5) {
    ASSERT_TRUE(stack.AddBACnetSCAcceptUri(kDevice, kScPort, /*connectionRole=*/0, kAcceptUri));
    ASSERT_TRUE(stack.SetBACnetSCHubFunctionConfig(kDevice, kScPort, true, maximumPeers));
    After(1);
  }
  void Activate() { ASSERT_TRUE(stack.ActivateNetworkPortPendingChanges(kDevice, kScPort)); }
  BACnetSCHubConnection PrimaryStatus() {
    return ReadPortAs<BACnetSCHubConnection>(scPrimaryHubConnectionStatus).at(0);
  }
};

TEST_F(SCTrackedPort, HasThePropertiesOfTheRolesThatAreConfigured) {
  for (const PropertyId property : {scHubFunctionEnable, scDirectConnectAcceptUris, scDirectConnectInitiateEnable,
                                    scDirectConnectConnectionStatus, scFailoverHubConnectionStatus, routingTable}) {
    EXPECT_EQ(ReadPort(property), kAbsent);
  }
  EXPECT_EQ(ReadPort(scFailedConnectionRequests), "");
  EXPECT_EQ(ReadPort(macAddress), "65 06 " + kOwnVmac);

  UseHubs(kFailover);
  EXPECT_EQ(ReadPort(scFailoverHubUri), Text(kFailover));
  EXPECT_NE(ReadPort(scFailoverHubConnectionStatus), kAbsent);
  UseHubs();
  EXPECT_EQ(ReadPort(scFailoverHubConnectionStatus), kAbsent);

  EnableHubFunction();
  Join(1);
  ASSERT_TRUE(stack.AddBACnetSCAcceptUri(kDevice, kScPort, /*connectionRole=*/0, "wss://second"));
  EXPECT_EQ(ReadPort(scHubFunctionBinding), Text(kAcceptUri + ",wss://second"));
  ASSERT_TRUE(stack.SetBACnetSCHubFunctionConfig(kDevice, kScPort, false, 0));
  EXPECT_EQ(ReadPort(scHubFunctionEnable), "10");
  EXPECT_EQ(ReadPort(scHubFunctionBinding), Text(""));
  EXPECT_EQ(ReadPort(scHubFunctionConnectionStatus), "");
}

TEST_F(SCTrackedPort, ListsThePeersAndThenThoseThatLeft) {
  EnableHubFunction();
  for (unsigned client = 1; client <= 6; ++client) Join(client);
  Report(Connection(4), Status::closedWithError, 1011);
  Report(Connection(2), Status::closed);

  std::vector<std::pair<unsigned, unsigned>> nodesAndStates;
  const auto peers = ReadPortAs<BACnetSCHubFunctionConnection>(scHubFunctionConnectionStatus);
  for (const auto& peer : peers)
    nodesAndStates.emplace_back(peer.GetPeerVmac().back(), static_cast<unsigned>(peer.GetConnectionState()));
  ASSERT_EQ(nodesAndStates, (decltype(nodesAndStates){{1, 1}, {3, 1}, {5, 1}, {4, 2}, {2, 0}}));
  EXPECT_EQ(peers[3].GetErrorDetails(), "websocket disconnected with errors");

  const auto refused = ReadPortAs<BACnetSCFailedConnectionRequest>(scFailedConnectionRequests);
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(ToHex(refused[0].GetPeerUuid()), Uuid(6));
}

// A peer's reads are answered with the list's octets, kept until a peer comes or goes; a ReadRange takes its elements.
TEST_F(SCTrackedPort, TheListOfPeersIsNewAfterEachComingAndGoing) {
  EnableHubFunction();
  const auto vmacs = [this] {
    std::string listed;
    for (const auto& peer : ReadPortAs<BACnetSCHubFunctionConnection>(scHubFunctionConnectionStatus)) {
      listed += std::to_string(peer.GetPeerVmac().back()) + std::to_string(int(peer.GetConnectionState())) + " ";
    }
    return listed;
  };
  EXPECT_EQ(vmacs(), "");
  Join(1);
  Join(2);
  EXPECT_EQ(vmacs(), "11 21 ");
  EXPECT_EQ(vmacs(), "11 21 ");
  EXPECT_EQ(Read(kScPortObject, scHubFunctionConnectionStatus, 1), "error 2/50") << "a list is not an array";
  Join(3);
  EXPECT_EQ(vmacs(), "11 21 31 ");
  Report(Connection(2), Status::closed);
  const std::string listed = ReadPort(scHubFunctionConnectionStatus);
  EXPECT_EQ(vmacs(), "11 31 20 ");

  const std::string range =
      Request(ConfirmedService::readRange, PropertyReferenceHex(kScPortObject, scHubFunctionConnectionStatus));
  EXPECT_THAT(range, HasSubstr("5E " + listed + " 5F")) << "the same elements, each encoded as the read encodes it";
}

// Over 64 KB: the answer could never be sent, and is refused as before, until peers leave.
TEST_F(SCTrackedPort, AListTooLongToKeepIsAnsweredElementByElement) {
  constexpr unsigned kPeers = 1100;
  EnableHubFunction(kPeers);
  for (unsigned client = 1; client <= kPeers; ++client) Join(client);
  EXPECT_EQ(ReadPort(scHubFunctionConnectionStatus), "abort 4");
  EXPECT_EQ(ReadPort(scHubFunctionConnectionStatus), "abort 4");
  for (unsigned client = 1; client <= kPeers - 2; ++client) Report(Connection(client), Status::closed);
  const auto peers = ReadPortAs<BACnetSCHubFunctionConnection>(scHubFunctionConnectionStatus);
  EXPECT_EQ(peers.size(), 2 + SCConnectionHistory::kCapacity);
}

TEST_F(SCTrackedPort, TellsHowTheHubConnectionFaredInLocalTime) {
  constexpr int32_t kUtcOffset = -60;
  ASSERT_TRUE(stack.SetPropertyEnabled(kDevice, kDeviceObject, utcOffset, true));
  Serve(kDeviceObject, utcOffset, kUtcOffset);
  UseHubs();
  Advance(11);
  const uint64_t failedAt = now;
  Advance(12);
  BACnetSCHubConnection status = PrimaryStatus();
  EXPECT_EQ(status.GetConnectionState(), SCConnectionState::failedToConnect) << "also while it tries again";
  EXPECT_EQ(status.GetConnectTimestamp().ToTimeT(kUtcOffset), failedAt);
  EXPECT_EQ(status.GetErrorDetails(), "websocket connect timeout");
  const auto failure = ReadPortAs<BACnetSCFailedConnectionRequest>(scFailedConnectionRequests).at(0);
  EXPECT_EQ(failure.GetTimestamp().ToTimeT(kUtcOffset), failedAt);
  EXPECT_EQ(failure.GetPeerAddress().GetHost().GetHostAddressName(), "primary");
  EXPECT_EQ(failure.GetPeerAddress().GetPort(), 443);

  Accept(kPrimary);
  EXPECT_EQ(PrimaryStatus().GetConnectionState(), SCConnectionState::connected);
  EXPECT_EQ(ReadPort(scHubConnectorState), "91 01");
  Advance(30);
  Report(kPrimary, Status::closedWithError, 1006);
  status = PrimaryStatus();
  EXPECT_EQ(status.GetConnectionState(), SCConnectionState::disconnectedWithErrors);
  EXPECT_EQ(status.GetDisconnectTimestamp().ToTimeT(kUtcOffset), now);
  EXPECT_EQ(status.GetErrorDetails(), "websocket disconnected unexpectedly");

  Accept(kPrimary);
  Hear(kPrimary, "08 00 00 07");
  EXPECT_EQ(PrimaryStatus().GetConnectionState(), SCConnectionState::notConnected);
}

TEST_F(SCTrackedPort, WrittenSettingsReachTheLinkOnlyWhenActivated) {
  UseHubs();
  Accept(kPrimary);
  EXPECT_EQ(Write(kScPortObject, scPrimaryHubUri, Text("wss://new-hub")), "ok");
  EXPECT_EQ(Write(kScPortObject, scHeartbeatTimeout, "21 03"), "ok");
  EXPECT_EQ(After(5), "");
  EXPECT_EQ(ReadPort(scPrimaryHubUri), Text("wss://new-hub"));

  Activate();
  // The report has the port written before the link has applied the changes.
  EXPECT_EQ(Report("wss://unknown", Status::closed), kPrimary + ": 08 00 00 01 | close " + kPrimary);
  EXPECT_EQ(SecondsUntilItDials("wss://new-hub"), 1u);
  EXPECT_EQ(Connector().GetHeartbeatTimeout(), 3);

  EXPECT_EQ(Write(kScPortObject, scPrimaryHubUri, Text("")), "ok");
  Activate();
  EXPECT_EQ(After(100), "close wss://new-hub");
  EXPECT_EQ(TakeDialled(), "");
}

TEST_F(SCTrackedPort, RestartingThePortEndsEveryConnectionAndForgetsTheFailures) {
  EnableHubFunction(1);
  UseHubs();
  Accept(kPrimary);
  Join(1);
  Join(2);
  ASSERT_TRUE(stack.SetPropertyEnabled(kDevice, kScPortObject, command, true));
  EXPECT_EQ(Write(kScPortObject, command, "91 07"), "ok");
  EXPECT_EQ(After(1), "1: 08 00 00 01 | close 1 | stop " + kAcceptUri + " | " + kPrimary + ": 08 00 00 01 | close " +
                          kPrimary + " | listen " + kAcceptUri);
  EXPECT_EQ(TakeDialled(), kPrimary);
  EXPECT_EQ(ReadPort(scFailedConnectionRequests), "");
}

TEST_F(SCTrackedPort, NothingRunsWhileThePortIsOutOfService) {
  EnableHubFunction();
  UseHubs();
  Accept(kPrimary);
  EXPECT_EQ(Write(kScPortObject, outOfService, "11"), "ok");
  Activate();
  EXPECT_THAT(After(1), testing::AllOf(HasSubstr("stop " + kAcceptUri), HasSubstr("close " + kPrimary)));
  EXPECT_EQ(Join(1), "");
  log.Take();
  EXPECT_EQ(After(100) + TakeDialled() + log.Take(), "");

  EXPECT_EQ(Write(kScPortObject, outOfService, "10"), "ok");
  Activate();
  EXPECT_EQ(After(1), "listen " + kAcceptUri);
  EXPECT_EQ(TakeDialled(), kPrimary);
}

TEST_F(SCTrackedPort, ItsRoutingTableFollowsTheVirtualNetworks) {
  ASSERT_TRUE(stack.GetNetworkLayer().AddVirtualNetwork(5));
  Advance(2);
  EXPECT_EQ(ReadPort(routingTable), "09 05 18 29 00");
  ASSERT_TRUE(stack.GetNetworkLayer().AddVirtualNetwork(6));
  Advance(1);
  EXPECT_EQ(ReadPort(routingTable), "09 05 18 29 00 09 06 18 29 00");
}

// The announcement is raised here by hand: nothing else raises it without a virtual network.
TEST_F(SCTrackedPort, OwesTheHubNoAnnouncementOfNoVirtualNetwork) {
  UseHubs();
  Accept(kPrimary);
  BACnetNetworkLayer& layer = stack.GetNetworkLayer();
  layer.RequestVirtualRouterAnnouncements();
  layer.LoopVirtualRouterAnnouncements();
  EXPECT_EQ(TakeEvents(), "");
  EXPECT_FALSE(layer.IsScAnnouncementPending());
}

}  // namespace
}  // namespace QVRBACnetStack
