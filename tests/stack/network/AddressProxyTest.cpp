#include <gmock/gmock.h>

#include "NetworkLayerFixture.h"
#include "stack/network/proxy/DeviceAddressProxy.h"

namespace QVRBACnetStack {
namespace {

using testing::HasSubstr;

constexpr BACnetObjectIdentifier kProxiedPort{ObjectType::networkPort, 2};
const std::string kGlobal = "01 20 FF FF 00 FF";
const std::string kRequester = " 00 0A 06 C0 A8 01 05 BA C0";

// Of device n, which is peer n of network 20.
std::string IAm(const std::string& device) { return " 10 00 C4 02 00 00 " + device + " 22 01 E0 91 03 21 07"; }
std::string Source(const std::string& device) { return " 00 14 06 C0 A8 02 " + device + " BA C0"; }
std::string ProxiedIAm(const std::string& device) { return "1/5: 01 08" + Source(device) + IAm(device); }
std::string WhoIs(const std::string& low, const std::string& high) { return " 10 08 09 " + low + " 19 " + high; }

// A router between network 10 (0A) on port 1 and the proxied network 20 (14) on port 2, with devices 100 and 101.
class AddressProxy : public NetworkLayerFixture {
 protected:
  AddressProxy() {
    for (const uint8_t port : {1, 2}) {
      router_.AddPort(port, port * 10, DataLinkType::ipv4);
      AddPort(port, port * 10);
    }
    router_.SetRoutingEnabled(true);
    Wait(0);
    EXPECT_EQ(host_.Write(kProxiedPort, PropertyId::deviceAddressProxyEnable, "11"), "ok");
    EXPECT_EQ(Wait(0), "2/*: 01 00 10 08");
    EXPECT_EQ(Receive(2, 100, kGlobal + IAm("64"), kBroadcast), "") << "an I-Am stays on its network";
    Receive(2, 101, "01 00" + IAm("65"));
  }

  BACnetPhysicalRouter& router_ = layer_.GetPhysicalRouter();
};

TEST_F(AddressProxy, AnswersInPlaceOfTheDevicesAndAsksOnlyTheRoutersBehindThem) {
  Receive(2, 7, "01 80 01 00 28 00 29", kBroadcast);
  const std::string both = ProxiedIAm("64") + " | " + ProxiedIAm("65");
  const auto asked = [](const std::string& hopCount) {
    return "2/7: 01 28 FF FF 00" + kRequester + " " + hopCount + WhoIs("65", "66") + " | ";
  };
  const std::pair<std::string, std::string> cases[] = {
      {kGlobal + WhoIs("64", "65"), both},
      {"01 20 00 14 00 FF" + WhoIs("64", "65"), both},
      {kGlobal + WhoIs("65", "66"), asked("FE") + ProxiedIAm("65")},
      {"01 00" + WhoIs("65", "66"), asked("FF") + ProxiedIAm("65")},
      {"01 20 FF FF 00 01" + WhoIs("65", "66"), ProxiedIAm("65")},
      {"01 28 FF FF 00 00 32 01 07 FF" + WhoIs("64", "64"),
       "1/5: 01 28 00 32 01 07" + Source("64") + " FF" + IAm("64")},
      // Not the proxy's business: another network, another service, a Who-Is that does not decode.
      {"01 20 00 28 00 FF" + WhoIs("64", "65"), "2/7: 01 28 00 28 00" + kRequester + " FE" + WhoIs("64", "65")},
      {kGlobal + IAm("05"), "2/*: 01 28 FF FF 00" + kRequester + " FE" + IAm("05")},
      {kGlobal + " 10 08 09 64", "2/*: 01 28 FF FF 00" + kRequester + " FE 10 08 09 64"},
  };
  for (const auto& [npdu, expected] : cases) {
    Wait(1);
    EXPECT_EQ(Receive(1, 5, npdu, kBroadcast), expected) << npdu;
  }
  EXPECT_EQ(Receive(2, 9, "01 00" + WhoIs("64", "65"), kBroadcast), "") << "they hear their neighbour themselves";
}

TEST_F(AddressProxy, PacesItsAnswersAndOwesEachOnce) {
  ASSERT_EQ(host_.Write(FakeHost::kDeviceObject, PropertyId::maxProxiedIAmsPerSecond, "21 01"), "ok");
  EXPECT_EQ(Receive(1, 5, kGlobal + WhoIs("64", "65"), kBroadcast), ProxiedIAm("64"));
  EXPECT_EQ(Receive(1, 5, kGlobal + WhoIs("65", "65"), kBroadcast), "");
  EXPECT_EQ(Wait(1), ProxiedIAm("65"));
  EXPECT_EQ(Wait(1), "");

  Receive(1, 5, kGlobal + WhoIs("64", "65"), kBroadcast);
  router_.SetRoutingEnabled(false);
  Wait(0);
  router_.SetRoutingEnabled(true);
  const std::string restarted = Wait(1);
  EXPECT_THAT(restarted, testing::EndsWith("2/*: 01 00 10 08"));
  EXPECT_THAT(restarted, testing::Not(HasSubstr(IAm("65"))));
}

TEST_F(AddressProxy, AFloodOfRequestersFillsOnlyItsQueue) {
  host_.Device().SetMaxProxiedIAmsPerSecond(0);
  for (unsigned requester = 0; requester < 300; ++requester) {
    std::array<uint8_t, 2> address;
    WriteBigEndian(address, requester);
    Receive(1, 5, "01 08 00 32 02 " + ToHex(address) + WhoIs("64", "65"));
  }
  host_.Device().SetMaxProxiedIAmsPerSecond(1000);
  host_.Run();
  EXPECT_EQ(host_.sent.size(), DeviceAddressProxy::kMaxPendingIAms);
}

TEST_F(AddressProxy, AsksASilentDeviceAndThenStopsAnsweringForIt) {
  ASSERT_EQ(host_.Write(kProxiedPort, PropertyId::deviceAddressProxyTimeout, "21 3C"), "ok");
  Wait(29);
  Receive(2, 101, "01 00" + WhoIs("01", "01"));
  EXPECT_EQ(Wait(1), "2/100: 01 00" + WhoIs("64", "64"));
  Wait(30);
  EXPECT_EQ(Receive(1, 5, kGlobal + WhoIs("64", "65"), kBroadcast), ProxiedIAm("65"));
}

TEST_F(AddressProxy, StopsAnsweringForItselfWhenItsIdentityCannotBeRead) {
  const auto read = [&] { return host_.Read(FakeHost::kDeviceObject, PropertyId::deviceAddressProxyTable); };
  const std::string own = "0E 21 14 65 06 C0 A8 02 0A BA C0 0F";
  ASSERT_THAT(read(), HasSubstr(own));
  host_.Serve(FakeHost::kDeviceObject, PropertyId::vendorIdentifier, ErrorCode::other);
  Wait(60);
  EXPECT_THAT(read(), testing::Not(HasSubstr(own)));
}

TEST_F(AddressProxy, ShowsItsTableAndRestartsDiscoveryOnCommand) {
  const auto read = [&] { return host_.Read(FakeHost::kDeviceObject, PropertyId::deviceAddressProxyTable); };
  const std::string entry =
      "0E 21 14 65 06 C0 A8 02 64 BA C0 0F 1E C4 02 00 00 64 22 01 E0 91 03 21 07 1F 2E A4 7C 05 01 03 B4 0C 00 00 00 "
      "2F";
  EXPECT_THAT(read(), testing::StartsWith("0E 21 14 65 06 C0 A8 02 0A BA C0 0F 1E C4 02 05 EF 9E"));
  EXPECT_THAT(read(), HasSubstr(entry));

  const std::string restartDeviceDiscovery = "91 08";
  EXPECT_EQ(host_.Write({ObjectType::networkPort, 1}, PropertyId::command, restartDeviceDiscovery), "error 2/206");
  EXPECT_EQ(host_.Write(kProxiedPort, PropertyId::command, restartDeviceDiscovery), "ok");
  EXPECT_EQ(Wait(0), "2/*: 01 00 10 08");
  EXPECT_THAT(read(), testing::Not(HasSubstr(entry)));

  EXPECT_EQ(host_.Write(kProxiedPort, PropertyId::deviceAddressProxyEnable, "10"), "ok");
  EXPECT_THAT(Receive(1, 5, kGlobal + WhoIs("64", "65"), kBroadcast), testing::StartsWith("2/*: "));
}

}  // namespace
}  // namespace QVRBACnetStack
