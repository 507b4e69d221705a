#include "MstpFixture.h"
#include "stack/database/DeviceTables.h"
#include "stack/network/proxy/DeviceAddressProxy.h"
#include "stack/objects/ports/BACnetStackNetworkPortMSTP.h"

namespace QVRBACnetStack {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using enum PropertyId;

const std::string kWhoIs = " 10 08 09 64 19 C8";  // 100 to 200

std::string Octet(uint8_t value) { return ToHex({&value, 1}); }
std::string IAm(uint8_t device) { return " 10 00 C4 02 00 00 " + Octet(device) + " 22 01 E0 91 03 21 07"; }
std::string Binding(uint8_t device, uint8_t mac, uint8_t network = 0) {
  return "C4 02 00 00 " + Octet(device) + " 21 " + Octet(network) + " 61 " + Octet(mac);
}
// Devices 100 and up at MACs 128 and up.
std::string Bindings(uint8_t count) {
  std::string list;
  for (uint8_t index = 0; index < count; ++index) list += (index == 0 ? "" : " ") + Binding(100 + index, 128 + index);
  return list;
}

class SubordinateProxy : public MstpFixture {
 protected:
  struct Station {
    uint8_t device;
    bool executesWhoIs = false;
    std::string segmentation = "91 03";
  };

  SubordinateProxy() {
    host.Serve(FakeHost::kDeviceObject, apduTimeout, 1000u);
    host.Serve(FakeHost::kDeviceObject, numberOfApduRetries, 0u);
    RegisterSerialEntries();
  }

  BACnetStackNetworkPortMSTP& Port() { return *host.Device().FindState<BACnetStackNetworkPortMSTP>(kPort); }
  BACnetStackDeviceAddressProxyTable& Table() { return host.Device().GetTables().addressProxy; }
  std::string Bound() { return host.Read(kPortObject, subordinateAddressBinding); }
  void Set(PropertyId property, const std::string& value) { EXPECT_EQ(host.Write(kPortObject, property, value), "ok"); }

  // Plays the stations until the proxy has nothing more to ask. Answers its requests as "MAC/property".
  std::vector<std::string> Play() {
    std::vector<std::string> requests;
    for (std::string frame = Drain(); !frame.empty();) {
      const auto mac = static_cast<uint8_t>(std::stoi(frame));
      const std::vector<uint8_t> npdu = Hex(frame.substr(frame.find(' ')));
      requests.push_back(std::to_string(mac) + "/" + std::to_string(npdu.back()));
      if (stations.contains(mac)) {
        frame = Hear(mac, AnswerOf(stations[mac], npdu));
      } else {
        ++host.now;
        frame = Drain();
      }
    }
    return requests;
  }
  std::vector<std::string> PlayNextPass() {
    host.now += 300;
    return Play();
  }

  void BindManually(uint8_t count) {
    for (uint8_t index = 0; index < count; ++index) stations[128 + index] = {static_cast<uint8_t>(100 + index)};
    Set(manualSubordinateAddressBinding, Bindings(count));
    Set(subordinateProxyEnable, "11");
    Play();
  }

  std::map<uint8_t, Station> stations;

 private:
  // | 01 04 | flags | sizes | invoke ID | 0C | 0C object (4) | 19 property |
  static std::string AnswerOf(const Station& station, const std::vector<uint8_t>& request) {
    const std::string header = Octet(request.at(4)) + " 0C ";
    const uint8_t asked = request.at(10);
    if (asked != 0xFF && asked != station.device) return "01 00 50 " + header + "91 01 91 1F";
    const std::map<PropertyId, std::string> values{
        {protocolServicesSupported, station.executesWhoIs ? "85 06 00 00 08 00 00 20" : "85 06 00 00 08 00 00 00"},
        {maxApduLengthAccepted, "22 01 E0"},
        {segmentationSupported, station.segmentation},
        {vendorIdentifier, "21 07"}};
    return "01 00 30 " + header + "0C 02 00 00 " + Octet(station.device) + " 19 " + Octet(request.back()) + " 3E " +
           values.at(PropertyId{request.back()}) + " 3F";
  }
};

// The port's properties

TEST_F(SubordinateProxy, TheManualListTakesOnlyStationsOfItsPort) {
  Set(manualSubordinateAddressBinding, Bindings(32) + " " + Bindings(8));
  const std::pair<std::string, std::string> refusals[] = {
      {Binding(100, 255), "error 2/37"},
      {Binding(100, 5, 31), "error 2/37"},
      {"C4 02 00 00 64 21 00 62 01 02", "error 2/37"},
      {"C4 02 3F FF FF 21 00 61 05", "error 2/37"},
      {Bindings(33), "error 3/20"},
  };
  for (const auto& [list, refusal] : refusals) {
    EXPECT_EQ(host.Write(kPortObject, manualSubordinateAddressBinding, list), refusal) << list;
  }
  EXPECT_EQ(host.Read(kPortObject, manualSubordinateAddressBinding), Bindings(32));
  EXPECT_EQ(host.Write(kPortObject, subordinateAddressBinding, Binding(100, 5)), "error 2/40");

  Port().SetPendingNetworkNumber(31);
  const std::string both = Binding(100, 5, 30) + " " + Binding(101, 6, 31);
  Set(manualSubordinateAddressBinding, both);
  Port().ActivatePendingNetworkNumber();
  Set(manualSubordinateAddressBinding, both);
  EXPECT_EQ(host.Write(kPortObject, manualSubordinateAddressBinding, Binding(102, 7, 30)), "error 2/37");
}

TEST_F(SubordinateProxy, ListServicesChangeTheManualListWholeOrNotAtAll) {
  const auto change = [&](const std::string& service, const std::string& elements) {
    return host.Ask("00 05 01 " + service + " " + PropertyReferenceHex(kPortObject, manualSubordinateAddressBinding) +
                    " 3E " + elements + " 3F");
  };
  const std::string add = "08";
  const std::string remove = "09";
  EXPECT_EQ(change(add, Bindings(3)), "20 01 08");
  EXPECT_EQ(change(add, Binding(110, 5) + " " + Binding(111, 255)), "50 01 08 0E 91 02 91 25 0F 19 02");
  EXPECT_EQ(change(remove, Binding(100, 128) + " " + Binding(100, 128)), "50 01 09 0E 91 05 91 51 0F 19 02");
  EXPECT_EQ(change(remove, Binding(102, 130)), "20 01 09");
  EXPECT_EQ(host.Read(kPortObject, manualSubordinateAddressBinding), Bindings(2));
}

TEST_F(SubordinateProxy, AManualSubordinateDisplacesADiscoveredOne) {
  BindManually(32);
  const BACnetAddressBinding newcomer(50, 0, Hex("05"));
  EXPECT_FALSE(Port().AddManualSubordinateAddressBinding(newcomer));
  Set(manualSubordinateAddressBinding, Bindings(30));
  EXPECT_FALSE(Port().AddSubordinateAddressBinding(newcomer));
  EXPECT_TRUE(Port().AddManualSubordinateAddressBinding(newcomer));
  EXPECT_EQ(Bound(), Bindings(30) + " " + Binding(131, 159) + " " + Binding(50, 5));
  EXPECT_EQ(Table().GetEntryCount(), 31u);

  host.Device().DeleteObject(kPortObject);
  EXPECT_EQ(Table().GetEntryCount(), 0u);
  EXPECT_EQ(Drain(), "");
}

// Finding subordinates

TEST_F(SubordinateProxy, TheSweepBindsTheStationsThatCannotAnswerWhoIs) {
  stations = {{0, {100}}, {2, {101, true}}, {3, {102, false, "91 04"}}, {254, {103}}};
  Set(autoSubordinateDiscovery, "11");
  Set(subordinateProxyEnable, "11");
  std::vector<std::string> expected{"0/97", "0/62", "0/107", "0/120", "2/97", "3/97", "3/62", "3/107"};
  for (int mac = 4; mac <= 254; ++mac) expected.push_back(std::to_string(mac) + "/97");
  expected.insert(expected.end(), {"254/62", "254/107", "254/120"});
  EXPECT_EQ(Play(), expected);
  EXPECT_EQ(Bound(), Binding(100, 0) + " " + Binding(102, 3) + " " + Binding(103, 254));
  EXPECT_EQ(Table().GetEntryCount(), 2u) << "device 102 gave no usable I-Am";

  host.now += 299;
  EXPECT_THAT(Play(), testing::Not(Contains("4/97")));
  ++host.now;
  EXPECT_THAT(Play(), Contains("4/97"));

  Set(autoSubordinateDiscovery, "10");
  EXPECT_THAT(PlayNextPass(), IsEmpty());
  EXPECT_EQ(Bound(), "");
}

TEST_F(SubordinateProxy, EachPassDropsWhatIsNoLongerASubordinate) {
  BindManually(4);
  stations.erase(129);
  stations[130].executesWhoIs = true;
  stations[131].device = 77;
  EXPECT_THAT(PlayNextPass(), ElementsAre("128/97", "129/97", "130/97", "131/97", "131/97"));
  EXPECT_EQ(Bound(), Bindings(1));
  EXPECT_EQ(Table().GetEntryCount(), 1u);

  Set(manualSubordinateAddressBinding, Bindings(1));
  const std::string restartSubordinateDiscovery = "91 03";
  Set(command, restartSubordinateDiscovery);
  EXPECT_THAT(Play(), ElementsAre("128/97", "128/62", "128/107", "128/120"));

  Set(subordinateProxyEnable, "10");
  EXPECT_EQ(Bound(), "");
  EXPECT_EQ(Table().GetEntryCount(), 0u);
}

TEST_F(SubordinateProxy, KeepsItsBindingsWhileItMayNotAskOrTheClockIsSet) {
  BindManually(1);
  host.now += 300;
  EXPECT_THAT(Drain(), HasSubstr("128: "));
  host.now -= 1000;
  EXPECT_THAT(Drain(), HasSubstr("128: "));
  host.Device().SetDeviceCommunicationControl(EnableDisable::disableInitiation);
  host.Advance(5);
  EXPECT_THAT(PlayNextPass(), IsEmpty());
  EXPECT_EQ(Bound(), Bindings(1));
}

TEST_F(SubordinateProxy, AnIAmFromASubordinatesMacHasTheStationIdentifiedAgain) {
  StartRouting();
  Set(deviceAddressProxyEnable, "11");
  Drain();
  BindManually(1);
  stations[128] = {150, true};
  Serial().Deliver(128, kMstpBroadcastMac, Hex("01 00" + IAm(150)));
  EXPECT_THAT(Play(), ElementsAre("128/97"));
  EXPECT_EQ(Bound(), "");
  EXPECT_EQ(host.AskNpdu("01 00" + kWhoIs), "01 08 00 1E 01 80" + IAm(150));
}

// Answering for them

TEST_F(SubordinateProxy, AnswersOnTheSegmentInTheSubordinatesName) {
  BindManually(2);
  const std::string whoIs101 = " 10 08 09 65 19 65";
  EXPECT_EQ(Hear(7, "01 00" + kWhoIs, kMstpBroadcastMac) + Hear(7, "01 00" + kWhoIs, kMstpBroadcastMac), "");
  Serial().SetReplyWindow(true);
  EXPECT_EQ(Drain(), "128>255: 01 00" + IAm(100) + " | 129>255: 01 00" + IAm(101));
  EXPECT_EQ(Hear(7, "01 08 00 05 06 01 02 03 04 05 06" + whoIs101, kMstpBroadcastMac),
            "129>7: 01 20 00 05 06 01 02 03 04 05 06 FF" + IAm(101));
  EXPECT_EQ(Hear(7, "01 20 00 05 00 FF" + kWhoIs, kMstpBroadcastMac), "");

  host.Device().SetMaxProxiedIAmsPerSecond(3);
  EXPECT_EQ(Hear(7, "01 00" + whoIs101, kMstpBroadcastMac), "");
  host.now += 4;
  EXPECT_EQ(Drain(), "129>255: 01 00" + IAm(101));

  Serial().SetReplyWindow(false);
  Hear(7, "01 00" + kWhoIs, kMstpBroadcastMac);
  host.now += 5;
  Serial().SetReplyWindow(true);
  EXPECT_EQ(Drain(), "");
}

TEST_F(SubordinateProxy, TheSegmentsQueueKeepsItsLimit) {
  BindManually(1);
  log.Take();
  for (uint8_t requester = 2; requester < 2 + 65; ++requester) Hear(requester, "01 00" + kWhoIs, kMstpBroadcastMac);
  EXPECT_THAT(log.TakeMessages(), ElementsAre(HasSubstr("The I-Am queue of Network Port [3] is full at 64 entries")));
}

TEST_F(SubordinateProxy, TheRouterAnswersForThemOnOtherNetworks) {
  BindManually(2);
  StartRouting();
  const std::string both = "01 08 00 1E 01 80" + IAm(100) + " | 01 08 00 1E 01 81" + IAm(101);
  EXPECT_EQ(host.AskNpdu("01 20 FF FF 00 FF" + kWhoIs, true), both);
  EXPECT_EQ(host.AskNpdu("01 20 00 1E 00 FF" + kWhoIs), both);
  EXPECT_EQ(host.AskNpdu("01 20 00 0A 00 FF" + kWhoIs), "");

  host.Device().SetMaxProxiedIAmsPerSecond(1);
  host.AskNpdu("01 00" + kWhoIs, true);
  Port().RemoveSubordinateAddressBinding({100, 128});
  host.Advance(1);
  EXPECT_EQ(host.TakeNpdus(), "01 08 00 1E 01 81" + IAm(101));
}

TEST_F(SubordinateProxy, ProxiedIAmsWaitForRoomOnTheLineButNotForEver) {
  StartRouting();
  EXPECT_EQ(host.Write({ObjectType::networkPort, FakeHost::kIpPort}, deviceAddressProxyEnable, "11"), "ok");
  for (uint8_t device = 100; device < 107; ++device)
    Table().LearnFromIAm(10, {&device, 1}, {device, 480, {}, 7}, host.now);
  const DeviceAddressProxy& proxy = host.stack.GetNetworkLayer().GetAddressProxy();

  Serial().Deliver(7, kMstpBroadcastMac, Hex("01 00" + kWhoIs));
  host.Run();
  host.Advance(4);
  Serial().Take();
  host.Advance(5);
  EXPECT_EQ(proxy.GetDroppedIAmCount(), 0u);
  host.Advance(1);
  EXPECT_EQ(proxy.GetDroppedIAmCount(), 2u);
  EXPECT_EQ(Engine().transmitFramesDropped, 0u);
}

}  // namespace
}  // namespace QVRBACnetStack
