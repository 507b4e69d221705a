#include <gmock/gmock.h>

#include <functional>

#include "NetworkLayerFixture.h"
#include "stack/apdu/BACnetConfirmedRequestPDU.h"
#include "stack/application/client/PropertyArrays.h"
#include "stack/datalink/BACnetDataLinkLayer.h"
#include "stack/services/BACnetConfirmedServiceRequest.h"
#include "stack/services/properties/BACnetReadPropertyRequest.h"
#include "stack/types/addressing/BACnetAddress.h"
#include "support/LogCapture.h"

namespace QVRBACnetStack {
namespace {

using testing::EndsWith;
using testing::HasSubstr;

// A node that does not route.
class NetworkLayerTest : public NetworkLayerFixture {
 protected:
  // Where a request to that address would go: "link type, port, peer, DNET, DADR".
  std::string Resolve(uint16_t network, const char* mac, uint32_t from = FakeHost::kDevice) {
    BACnetNetworkParameters to;
    const BACnetDBDevice* device = host_.stack.GetDatabase().GetDBDevice(from);
    if (!to.SetClientNetworkParameters(BACnetAddress(network, Hex(mac)), device)) return "refused";
    const uint32_t port = to.GetOutgoingNetworkPortInstance();
    return std::to_string(static_cast<int>(to.GetDataLinkType())) + ", " +
           (port == BACNET_NETWORK_PORT_DEFAULT ? "any" : std::to_string(port)) + ", " +
           ToHex(to.GetConnectionString()) + (to.GetBvllFunction() == BvllFunction::originalBroadcastNpdu ? "*" : "") +
           ", " + std::to_string(to.GetDestinationNetwork()) + ", " + ToHex(to.GetDestinationAddress());
  }

  std::vector<uint32_t> DevicesFor(uint16_t network, const char* address) {
    BACnetNPDU npdu;
    if (network != kLocalNetwork) npdu.SetDestination(network, Hex(address));
    std::vector<uint32_t> instances;
    for (const BACnetDBDevice* device : layer_.GetDevicesToRespond(npdu))
      instances.push_back(device->GetDeviceInstance());
    return instances;
  }

  void AddVirtualDevices() {
    layer_.AddVirtualNetwork(5);
    for (const uint32_t instance : {500, 501}) {
      host_.stack.GetDatabase().AddDevice(instance);
      host_.stack.GetDatabase().GetDBDevice(instance)->SetInterface(host_.stack);
      layer_.AddVirtualDevice(5, instance);
    }
  }
};

TEST_F(NetworkLayerTest, AConfiguredNetworkNumberStands) {
  AddPort(1, 7);
  Receive(1, 5, "01 80 13 00 09 01", kBroadcast);
  EXPECT_THAT(log_.Take(), HasSubstr("configured number 9 conflicts with locally configured number 7"));
  EXPECT_THAT(Receive(1, 5, "01 80 12"), EndsWith(": 01 80 13 00 07 01"));
  EXPECT_EQ(Receive(1, 5, "01 88 00 32 01 07 12"), "");
}

TEST_F(NetworkLayerTest, LearnsItsNetworkNumberFromTheBestSource) {
  AddPort(1, kLocalNetwork);
  EXPECT_EQ(Receive(1, 5, "01 80 12"), "");
  const std::pair<std::string, std::string> heardAndAnswered[] = {
      {"00 08 00", "00 08 00"}, {"00 09 01", "00 09 00"}, {"00 0A 00", "00 09 00"}, {"00 0B 01", "00 0B 00"}};
  for (const auto& [heard, answered] : heardAndAnswered) {
    EXPECT_EQ(Receive(1, 5, "01 80 13 " + heard, kBroadcast), "");
    EXPECT_THAT(Receive(1, 5, "01 80 12"), EndsWith(": 01 80 13 " + answered));
  }
}

TEST_F(NetworkLayerTest, RequestsGoToTheRouterLastHeard) {
  AddPort(1, 7);
  EXPECT_EQ(Resolve(40, "63"), "0, any, *, 40, 63");
  Receive(1, 5, "01 80 01 00 07 00 28", kBroadcast);
  EXPECT_EQ(Resolve(40, "63"), "0, 1, C0 A8 01 05 BA C0, 40, 63");
  EXPECT_FALSE(layer_.GetLearnedRouteCache().Find(7));

  Receive(1, 6, "01 08 00 28 01 63 10 08 09 01 19 01");
  Receive(1, 5, "01 80 03 01 00 28");
  EXPECT_EQ(Resolve(40, "63"), "0, 1, C0 A8 01 06 BA C0, 40, 63");
  Receive(1, 6, "01 80 03 01 00 28");
  EXPECT_EQ(Resolve(40, "63"), "0, any, *, 40, 63");
}

TEST_F(NetworkLayerTest, ChoosesTheDataLinkByTheAddress) {
  EXPECT_EQ(Resolve(0, ""), "refused");
  AddPort(1, 7);
  AddPort(2, 8);
  EXPECT_EQ(Resolve(0, ""), "0, any, *, 0, ");
  EXPECT_EQ(Resolve(8, ""), "0, 2, *, 0, ");
  EXPECT_EQ(Resolve(0xFFFF, ""), "0, any, *, 65535, ");
  EXPECT_EQ(Resolve(8, "C0 A8 02 05 BA C0"), "0, 2, C0 A8 02 05 BA C0, 0, ");
  EXPECT_EQ(Resolve(0, "FF FF FF FF BA C0"), "0, any, FF FF FF FF BA C0*, 0, ");
  EXPECT_EQ(Resolve(0, "0C"), "1, any, 0C, 0, ");
  EXPECT_EQ(Resolve(0, "01 02 03"), "3, any, 01 02 03, 0, ");
  EXPECT_EQ(Resolve(0, "01 02 03 04 05"), "refused");
  EXPECT_EQ(Resolve(40, "01 02 03 04 05 06 07 08"), "refused");
}

// Whichever step of the addressing refuses, the line is one of the method that the caller called.
TEST_F(NetworkLayerTest, AddressingRefusalsAreLinesOfTheMethodCalled) {
  const std::string kClient = "QVRBACnetStack::BACnetNetworkParameters::SetClientNetworkParameters";
  const BACnetDBDevice* device = host_.stack.GetDatabase().GetDBDevice(FakeHost::kDevice);
  const struct {
    std::function<bool(BACnetNetworkParameters&)> address;
    const char* line;
    std::string reporter;
  } cases[] = {
      {[&](auto& to) { return to.SetClientNetworkParameters(BACnetAddress(0, {}), device); },
       "no data link to broadcast on", kClient},
      {[&](auto& to) { return to.SetClientNetworkParameters(BACnetAddress(0, Hex("01 02 03 04 05")), device); },
       "PANIC: unsupported networkType and address", kClient},
      {[&](auto& to) {
         return to.SetClientNetworkParameters(BACnetAddress(0xFFFF, Hex("01 02 03 04 05 06 07 08")), device);
       },
       "failed to set the destination address", kClient},
      {[&](auto& to) {
         return to.SetClientNetworkParameters(BACnetAddress(0xFFFF, Hex("01 02 03 04 05 06 07 08")), device);
       },
       "DADR length=[8]", "QVRBACnetStack::BACnetNetworkParameters::SetDestinationAddress"},
      // Nobody to send to: a broadcast without a peer's address is SetClientBroadcast's.
      {[](auto& to) { return to.SetClientNetworkParameters({}, DataLinkType::ipv4, true, kLocalNetwork, {}); },
       "failed to set the connection string", kClient},
      {[](auto& to) {
         return to.SetClientNetworkParameters(Hex("0C"), DataLinkType::mstp, false, 5, Hex("01 02 03 04 05 06 07 08"));
       },
       "failed to set the destination address", kClient},
  };
  LogCapture log;
  for (const auto& [address, line, reporter] : cases) {
    BACnetNetworkParameters to;
    EXPECT_FALSE(address(to)) << line;
    EXPECT_EQ(ReporterOf(log.Take(), line), reporter) << line;
  }

  BACnetNetworkParameters broadcast;
  ASSERT_TRUE(broadcast.SetClientBroadcast(DataLinkType::ipv4, 9, {}));
  EXPECT_TRUE(broadcast.GetConnectionString().empty());
  EXPECT_TRUE(broadcast.IsBroadcast() && broadcast.HasDestination());
  EXPECT_EQ(broadcast.GetDestinationNetwork(), 9);
  EXPECT_EQ(broadcast.GetBvllFunction(), BvllFunction::originalBroadcastNpdu);
}

TEST_F(NetworkLayerTest, FindsTheDevicesThatAMessageIsFor) {
  using Instances = std::vector<uint32_t>;
  AddVirtualDevices();
  EXPECT_EQ(DevicesFor(0, ""), Instances{FakeHost::kDevice});
  EXPECT_EQ(DevicesFor(0xFFFF, ""), (Instances{FakeHost::kDevice, 500, 501}));
  EXPECT_EQ(DevicesFor(5, ""), (Instances{500, 501}));
  EXPECT_EQ(DevicesFor(5, "00 00 01 F4"), Instances{500});
  EXPECT_EQ(DevicesFor(5, "01 F6"), Instances{});
  EXPECT_EQ(DevicesFor(9, ""), Instances{});

  EXPECT_EQ(Resolve(5, "01 F4"), "0, any, 00 00 00 00 00 00, 5, 01 F4");
  EXPECT_EQ(Resolve(0, "01 F5", 500), "0, any, 00 00 00 00 00 00, 5, 01 F5");
}

TEST_F(NetworkLayerTest, SpeaksForItsVirtualNetworks) {
  AddPort(1, 7);
  AddVirtualDevices();
  layer_.LoopVirtualRouterAnnouncements();
  EXPECT_EQ(Wait(0), "1/*: 01 80 01 00 05 | 1/*: 01 80 13 00 07 01");
  EXPECT_THAT(Receive(1, 5, "01 80 00", kBroadcast), EndsWith(": 01 80 01 00 05"));
  EXPECT_EQ(Receive(1, 5, "01 20 00 09 01 63 FF 10 08"), "1/5: 01 80 03 01 00 09");
  EXPECT_EQ(Receive(1, 5, "01 20 00 09 01 63 FF 10 08", kBroadcast), "");

  // 300 entries are more than one Ack holds.
  for (uint16_t network = 1000; network < 1299; ++network) layer_.GetVirtualRouter().AddVirtualNetwork(network);
  EXPECT_THAT(Receive(1, 5, "01 80 06 00"),
              testing::AllOf(HasSubstr("1/5: 01 80 07 FF 00 05 01 00"), HasSubstr("| 1/5: 01 80 07 2D 04 E6 FF 00")));
}

// The announcement is raised here by hand: nothing else raises it without a virtual network.
TEST_F(NetworkLayerTest, AnnouncesNoEmptyListOfVirtualNetworks) {
  AddPort(1, 7);
  Wait(0);
  layer_.RequestVirtualRouterAnnouncements();
  layer_.LoopVirtualRouterAnnouncements();
  EXPECT_EQ(Wait(0), "");
  EXPECT_FALSE(layer_.IsIpv4AndMstpAnnouncementPending());
}

TEST_F(NetworkLayerTest, ItsOwnDevicesAnswerEachOtherWithoutTheWire) {
  AddPort(1, 7);
  AddVirtualDevices();
  Wait(0);
  BACnetDatabase& database = host_.stack.GetDatabase();
  std::vector<uint8_t> answered;
  host_.callbacks.HookError = [&](uint8_t invokeId, auto&&...) { answered.push_back(invokeId); };

  for (const auto& [from, to] : {std::pair{FakeHost::kDevice, 500u}, {500, 501}, {501, FakeHost::kDevice}}) {
    BACnetDBDevice* sender = database.GetDBDevice(from);
    BACnetNetworkParameters route;
    ASSERT_TRUE(route.SetDestinationToVirtualDevice(*sender, to));
    const PeerFields peer{route.GetConnectionString(), BACNET_NETWORK_PORT_DEFAULT, route.GetDestinationNetwork(),
                          route.GetDestinationAddress()};
    const PropertyArrays unknownObject(ReadPropertyElement{ObjectType::analogInput, 9, PropertyId::presentValue});
    const SentRequest sent = host_.stack.SendConfirmedRequest(CreateReadProperty(unknownObject), peer, {sender});
    ASSERT_TRUE(sent) << log_.Take();
    EXPECT_EQ(Wait(0), "");
    EXPECT_EQ(std::exchange(answered, {}), std::vector{sent->invokeId}) << from << " to " << to << log_.Take();
  }
}

// A request to a device of this node that cannot be tracked stays here, and its sending says why.
TEST_F(NetworkLayerTest, AnUntrackedRequestToAnOwnDeviceIsALineOfItsSending) {
  AddPort(1, 7);
  AddVirtualDevices();
  BACnetDataLink* link = host_.stack.GetDataLinkLayer().FindDataLinkForNetworkPort(1);
  ASSERT_TRUE(link);
  BACnetDBDevice& sender = *host_.stack.GetDatabase().GetDefaultDevice();
  const auto send = [&] {
    BACnetNetworkParameters route;
    EXPECT_TRUE(route.SetDestinationToVirtualDevice(sender, 500));
    auto pdu = std::make_unique<BACnetConfirmedRequestPDU>();
    EXPECT_TRUE(pdu->SetConfirmedRequestAndTakeControl(
        5, 7, std::make_unique<BACnetReadPropertyRequest>(ObjectType::device, 500, PropertyId::objectName)));
    const auto packet = BACnetPacket::CreateForDataLinkType(route.GetDataLinkType());
    EXPECT_TRUE(packet->InsertAPDUAndTakeOwnership(std::move(pdu)));
    return link->ProcessOutgoingPacket(&sender, route, *packet);
  };
  ASSERT_TRUE(send());
  log_.Take();
  EXPECT_FALSE(send());  // the same invoke ID to the same device
  EXPECT_EQ(ReporterOf(log_.Take(), "Not delivering the confirmed request to the co-hosted device"),
            "QVRBACnetStack::BACnetDataLink::ProcessOutgoingPacket");
}

TEST_F(NetworkLayerTest, BoundsTheMessagesBetweenItsOwnDevices) {
  for (int count = 0; count < 64; ++count) ASSERT_TRUE(layer_.EnqueueInternalDelivery(Hex("81")));
  EXPECT_FALSE(layer_.EnqueueInternalDelivery(Hex("81")));
  EXPECT_EQ(layer_.TakeInternalDeliveries().size(), 64u);
  EXPECT_TRUE(layer_.EnqueueInternalDelivery(Hex("81")));
}

}  // namespace
}  // namespace QVRBACnetStack
