#include <gmock/gmock.h>

#include "Ipv4LinkFixture.h"
#include "stack/database/BACnetDBDevice.h"
#include "stack/database/ports/NetworkPortServices.h"
#include "stack/datalink/ipv4/BACnetIPPacket.h"
#include "stack/logic/BbmdProperties.h"
#include "stack/types/tables/BACnetBDTEntry.h"

namespace QVRBACnetStack {
namespace {

constexpr Ipv4Address kTwoHop{255, 255, 255, 255};
constexpr Ipv4Address kOneHop{255, 255, 255, 0};
constexpr const char* kForeign = "10.0.3.7";
constexpr const char* kOtherForeign = "10.0.3.8";
// A Who-Is for another device, so that only its copies are sent.
const std::string kNpdu = "01 00 10 08 09 01 19 01";

// A BBMD with two peers, one that has only a name, and two foreign devices.
class Bbmd : public Ipv4LinkFixture {
 protected:
  Bbmd() {
    Link().GetBBMD().SetEnabled(true);
    EnableNetworkPortBbmdMode(host.Device(), FakeHost::kIpPort);
    host.callbacks.CallbackReinitializeDevice = [](auto&&...) { return true; };
    LoadTable(kTwoHop);
    EXPECT_EQ(From(kForeign, "81 05 00 06 00 3C"), Result(kForeign, "00"));
    EXPECT_EQ(From(kOtherForeign, "81 05 00 06 01 2C"), Result(kOtherForeign, "00"));
  }

  void LoadTable(const Ipv4Address& ownMask) {
    BACnetBVLLBDTEntry named(BIpAddress{}, kTwoHop);
    named.SetHostName("b", kUdpPort);
    BACnetBBMD& bbmd = Link().GetBBMD();
    bbmd.ClearBroadcastDistributionTable();
    for (const BACnetBVLLBDTEntry& entry :
         {{Address("10.0.1.5"), kTwoHop}, {Address(kOwn), ownMask}, named, {Address("10.0.2.5"), kOneHop}}) {
      bbmd.AddBroadcastDistributionTableEntry(entry);
    }
    bbmd.SetHostBDTEntryIndex(1);
  }

  static Sent Result(const std::string& to, const std::string& code) { return {to + ": 81 00 00 06 00 " + code}; }
  static std::string Forwarded(std::string_view origin) {
    return "81 04 00 12 " + ToHex(Address(origin)) + " " + kNpdu;
  }
  static Sent Copies(std::string_view origin, Sent destinations) {
    for (std::string& destination : destinations) destination += ": " + Forwarded(origin);
    return destinations;
  }
};

TEST_F(Bbmd, CarriesABroadcastOfItsSubnetToPeersAndForeignDevices) {
  const std::string broadcast = "81 0B 00 0C " + kNpdu;
  EXPECT_EQ(From(kNeighbour, broadcast), Copies(kNeighbour, {"10.0.1.5", "10.0.2.255", kForeign, kOtherForeign}));
  EXPECT_EQ(From("192.168.2.20", broadcast), Sent{});
  EXPECT_EQ(From(kOwn, broadcast), Sent{});
  EXPECT_EQ(From(kNeighbour, "81 0A 00 0C " + kNpdu), Sent{});
}

TEST_F(Bbmd, CarriesItsOwnBroadcastsToo) {
  const Sent sent = From("192.168.2.20", "81 0B 00 08 01 00 10 08");
  ASSERT_EQ(Functions(sent),
            (Sent{"all: 81 0B", "10.0.1.5: 81 04", "10.0.2.255: 81 04", "10.0.3.7: 81 04", "10.0.3.8: 81 04"}));
  const std::string npdu = sent[0].substr(std::string_view("all: 81 0B 00 00").size());
  EXPECT_TRUE(sent[1].ends_with(ToHex(Address(kOwn)) + npdu));

  EXPECT_FALSE(Link().GetBBMD().DistributeLocallyOriginatedBroadcast(std::vector<uint8_t>(1520)));
  EXPECT_TRUE(Link().GetBBMD().DistributeLocallyOriginatedBroadcast(std::vector<uint8_t>(1519)));
  EXPECT_EQ(host.sent.at(0).octets.size(), 1529u);
}

TEST_F(Bbmd, PassesOnWhatAPeerForwards) {
  const char* origin = "10.0.1.9";
  const Sent toForeignDevices = Copies(origin, {kForeign, kOtherForeign});
  EXPECT_EQ(From(Address("10.0.1.5", 50000), Forwarded(origin)), Copies(origin, {"all", kForeign, kOtherForeign}));
  EXPECT_EQ(From(kNeighbour, Forwarded(origin)), toForeignDevices);
  EXPECT_EQ(From("10.0.9.9", Forwarded(origin)), Sent{});
  EXPECT_EQ(From(kOwn, Forwarded(origin)), Sent{});
  LoadTable(kOneHop);
  EXPECT_EQ(From("10.0.1.5", Forwarded(origin)), toForeignDevices);
}

TEST_F(Bbmd, BroadcastsForAForeignDeviceWhileItIsRegistered) {
  const std::string request = "81 09 00 0C " + kNpdu;
  host.Advance(89);
  EXPECT_EQ(From(kForeign, request), Copies(kForeign, {"10.0.1.5", "all", "10.0.2.255", kOtherForeign}));
  host.Advance(1);
  EXPECT_EQ(From(kForeign, "81 09 00 08 01 00 10 08"), Result(kForeign, "60"));
}

TEST_F(Bbmd, AFailedCopyHoldsBackNoOtherAndDrawsANak) {
  host.callbacks.CallbackSendMessageForPort = [send = host.callbacks.CallbackSendMessageForPort](
                                                  Octets frame, Octets peer, uint32_t port, bool broadcast) {
    return std::ranges::equal(peer, Address("10.0.1.5")) ? 0 : send(frame, peer, port, broadcast);
  };
  EXPECT_EQ(Functions(From(kForeign, "81 09 00 0C " + kNpdu)),
            (Sent{"all: 81 04", "10.0.2.255: 81 04", "10.0.3.8: 81 04", "10.0.3.7: 81 00"}));
}

TEST_F(Bbmd, ADistributionThatCannotBeginIsAFailure) {
  BACnetNetworkParameters received;
  received.SetConnectionString(Address(kNeighbour));
  received.SetBvllFunction(BvllFunction::originalBroadcastNpdu);
  BACnetIPPacket unfit;
  EXPECT_FALSE(Link().GetBBMD().ProcessOutgoingMessageBBMD(received, unfit));

  const auto send = std::exchange(host.callbacks.CallbackSendMessageForPort, nullptr);
  log.Take();
  From(kNeighbour, "81 0B 00 0C " + kNpdu);
  EXPECT_THAT(log.TakeMessages(), testing::IsSupersetOf({testing::HasSubstr("Send message callback does not exist"),
                                                         testing::HasSubstr("Failed to Process any outgoing bbmd")}));
  host.callbacks.CallbackSendMessageForPort = send;

  BACnetIPPacket forward;
  forward.SetValid(forward.GetBVLL().SetForwardedNPDU(Address(kNeighbour)) && forward.GetBVLL().SetNPDU(Hex(kNpdu)));
  received.SetBvllFunction(BvllFunction::originalUnicastNpdu);
  EXPECT_TRUE(Link().GetBBMD().ProcessOutgoingMessageBBMD(received, forward));
  received.SetBvllFunction(BvllFunction::originalBroadcastNpdu);
  Link().GetBBMD().SetEnabled(false);
  EXPECT_TRUE(Link().GetBBMD().ProcessOutgoingMessageBBMD(received, forward));
}

TEST_F(Bbmd, ServesAndGuardsItsTables) {
  const std::string deletion = "81 08 00 0A " + ToHex(Address(kOtherForeign));
  EXPECT_EQ(From(kNeighbour, deletion), Result(kNeighbour, "00"));
  EXPECT_EQ(From(kNeighbour, deletion), Result(kNeighbour, "50"));
  EXPECT_EQ(From(kNeighbour, "81 01 00 04"), Result(kNeighbour, "10"));
  for (const char* unfit : {kOwn, "192.168.1.255", "0.0.0.0"}) {
    EXPECT_EQ(From(unfit, "81 05 00 06 00 3C"), Result(unfit, "30"));
  }
  Link().SetAcceptFdRegistrations(false);
  EXPECT_EQ(From(kOtherForeign, "81 05 00 06 00 3C"), Result(kOtherForeign, "30"));
  host.Advance(10);
  EXPECT_EQ(From(kNeighbour, "81 06 00 04"), Sent{"192.168.1.20: 81 07 00 0E 0A 00 03 07 BA C0 00 3C 00 50"});

  const auto addPeer = [&](uint16_t port) {
    Link().GetBBMD().AddBroadcastDistributionTableEntry({Address("10.0.4.1", port), kTwoHop});
  };
  for (uint16_t count = 4; count < 152; ++count) addPeer(count);
  EXPECT_TRUE(
      From(kNeighbour, "81 02 00 04").at(0).starts_with("192.168.1.20: 81 03 05 F4 0A 00 01 05 BA C0 FF FF FF FF"));
  addPeer(152);
  EXPECT_EQ(From(kNeighbour, "81 02 00 04"), Result(kNeighbour, "20"));
}

// As properties of the Network Port

constexpr PropertyId kTable = PropertyId::bbmdBroadcastDistributionTable;

std::string Entry(const std::string& host, const std::string& mask = "1C FF FF FF FF") {
  return "0E 0E " + host + " 0F 1A BA C0 0F " + mask;
}

const std::string kOwnEntry = Entry("1C C0 A8 01 0A");
const std::string kPeerEntry = Entry("1C 0A 00 01 05");
const std::string kNamedEntry = Entry("2A 00 62");

TEST_F(Bbmd, ShowsItsTablesAsProperties) {
  EXPECT_EQ(host.Read(kPortObject, kTable),
            kPeerEntry + " " + kOwnEntry + " " + kNamedEntry + " " + Entry("1C 0A 00 02 05", "1C FF FF FF 00"));
  EXPECT_EQ(host.Read(kPortObject, PropertyId::bbmdAcceptFdRegistrations), "11");
  host.Advance(100);
  EXPECT_EQ(host.Read(kPortObject, PropertyId::bbmdForeignDeviceTable), "0D 06 0A 00 03 08 BA C0 1A 01 2C 29 E6");
  host.Advance(230);
  EXPECT_EQ(host.Read(kPortObject, PropertyId::bbmdForeignDeviceTable), "");
}

TEST_F(Bbmd, AWrittenTableTakesEffectAtActivation) {
  host.Device().SetPropertyWritable(kPortObject, kTable, true);
  const std::string literal = Entry("2D 08 00 " + ToHex(AsOctets("1.2.3.4")));
  const std::string table = kNamedEntry + " " + literal + " " + kOwnEntry;
  ASSERT_EQ(host.Write(kPortObject, kTable, table + " " + kNamedEntry + " " + Entry("1C 01 02 03 04")), "ok");
  EXPECT_EQ(host.Read(kPortObject, kTable), table);
  EXPECT_EQ(Link().GetBBMD().GetBroadcastDistributionTable().size(), 4u);

  ASSERT_TRUE(host.stack.ActivateNetworkPortPendingChanges(FakeHost::kDevice, FakeHost::kIpPort));
  EXPECT_EQ(host.Read(kPortObject, kTable), table);
  EXPECT_EQ(From(kNeighbour, "81 0B 00 0C " + kNpdu), Copies(kNeighbour, {"1.2.3.4", kForeign, kOtherForeign}));
}

TEST_F(Bbmd, RefusesATableThatItCouldNotUse) {
  host.Device().SetPropertyWritable(kPortObject, kTable, true);
  EXPECT_EQ(host.Write(kPortObject, kTable, ""), "error 2/37");
  EXPECT_EQ(host.Write(kPortObject, kTable, kPeerEntry), "error 2/37");
  for (const std::string& unfit : {Entry("1C 0A 00 01 05", ""), Entry("08"), Entry("2B 00 62 00"), Entry("2A 05 62")}) {
    EXPECT_EQ(host.Write(kPortObject, kTable, kOwnEntry + " " + unfit), "error 2/37") << unfit;
  }
  host.callbacks.CallbackReinitializeDevice = nullptr;
  EXPECT_EQ(host.Write(kPortObject, kTable, kOwnEntry), "abort 0");
  EXPECT_EQ(host.Read(kPortObject, PropertyId::changesPending), "10");
}

TEST_F(Bbmd, AWrittenTableHoldsUpTo512Entries) {
  BACnetAbstractSyntaxType list;
  BACnetStackErrorContainer error;
  const auto write = [&] {
    return SetGeneratedBBMDPropertyValueToDataLink(Link(), host.Device(), host.callbacks, kPortObject,
                                                   {kTable, std::nullopt, list, error});
  };
  for (uint16_t count = 0; count < 512; ++count) list.Emplace<BACnetBDTEntry>(Address(kOwn), kUdpPort + count, kTwoHop);
  EXPECT_TRUE(write().IsServed());
  list.Emplace<BACnetBDTEntry>(Address(kNeighbour), kUdpPort, kTwoHop);
  EXPECT_TRUE(write().IsFailed());
  EXPECT_TRUE(error.IsError(ErrorClass::resources, ErrorCode::noSpaceForObject));
}

}  // namespace
}  // namespace QVRBACnetStack
