#include <gmock/gmock.h>

#include "stack/network/proxy/BACnetStackDeviceAddressProxyTable.h"
#include "stack/services/discovery/BACnetWhoIsRequest.h"
#include "support/Hex.h"

namespace QVRBACnetStack {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using Table = BACnetStackDeviceAddressProxyTable;
using enum Table::LearnResult;

constexpr uint16_t kNetwork = 20;
constexpr int64_t kStart = 1'000'000;
constexpr int64_t kDay = 86'400;

BACnetIAmRequest IAm(uint32_t instance) { return {instance, 480, Segmentation::noSegmentation, 7}; }

class AddressProxyTable : public testing::Test {
 protected:
  AddressProxyTable() { SetTimeout(60); }

  void SetTimeout(uint32_t seconds) { table.SetNetworks(std::array{Table::NetworkTimeout{kNetwork, seconds}}); }
  Table::LearnResult Learn(uint32_t instance, std::string_view mac) {
    return table.LearnFromIAm(kNetwork, Hex(mac), IAm(instance), kStart);
  }
  // Whom a Who-Is is answered for, as "instance@MAC".
  std::vector<std::string> Answers() const {
    std::vector<std::string> answers;
    for (const Table::Record* entry : table.GetEntriesForWhoIs({})) {
      answers.push_back(std::to_string(entry->GetDeviceInstance()) + "@" + ToHex(entry->mac.Get()));
    }
    return answers;
  }
  // What becomes of the only entry, in seconds after kStart.
  std::string Watch(int64_t from, int64_t to, bool withTraffic = false) {
    std::string events;
    for (int64_t second = from; second <= to && table.GetEntryCount() != 0; ++second) {
      if (withTraffic) table.NoteTrafficFrom(kNetwork, Hex("01"), kStart + second);
      if (!table.AgeEntries(kStart + second).empty()) events += "probe " + std::to_string(second) + ", ";
      if (table.GetEntryCount() == 0) events += "gone " + std::to_string(second);
    }
    return events;
  }

  Table table;
};

TEST_F(AddressProxyTable, ADeviceAndAnAddressEachHaveOneEntry) {
  EXPECT_EQ(Learn(100, "01"), added);
  EXPECT_EQ(Learn(101, "02"), added);
  EXPECT_EQ(Learn(102, "03"), added);
  EXPECT_EQ(Learn(100, "01"), refreshed);
  EXPECT_EQ(Learn(100, "04"), moved);
  EXPECT_EQ(Learn(103, "02"), moved);
  EXPECT_THAT(Answers(), ElementsAre("100@04", "103@02", "102@03"));
  EXPECT_EQ(Learn(102, "04"), moved);
  EXPECT_THAT(Answers(), ElementsAre("103@02", "102@04"));

  EXPECT_EQ(Learn(104, ""), invalid);
  EXPECT_EQ(Learn(104, ToHex(std::vector<uint8_t>(19))), invalid);
  EXPECT_EQ(Learn(BACnetObjectIdentifier::kNoInstance, "05"), invalid);
  EXPECT_EQ(table.LearnFromIAm(kNetwork + 1, Hex("05"), IAm(104), kStart), ignored);
}

TEST_F(AddressProxyTable, AFullNetworkRefusesOnlyNewDevices) {
  for (uint32_t instance = 0; instance < Table::kCapacity; ++instance) {
    std::array<uint8_t, 2> mac;
    WriteBigEndian(mac, instance);
    ASSERT_EQ(Learn(instance, ToHex(mac)), added);
  }
  EXPECT_EQ(Learn(5000, "01"), full);
  EXPECT_EQ(Learn(5, "01"), moved);
}

TEST_F(AddressProxyTable, ASilentDeviceIsProbedBeforeItIsGivenUp) {
  Learn(100, "01");
  EXPECT_EQ(Watch(0, 49), "probe 30, probe 45, ");
  table.NoteTrafficFrom(kNetwork, Hex("01"), kStart + 50);
  EXPECT_EQ(Watch(50, 200), "probe 80, probe 95, gone 110");

  Learn(100, "01");
  EXPECT_EQ(Watch(5000, 5200), "probe 5000, probe 5015, gone 5030") << "the clock leapt";
  Learn(100, "01");
  EXPECT_EQ(Watch(-5000, 0), "probe -4970, probe -4955, gone -4940") << "the clock went back";

  SetTimeout(1);
  SetTimeout(301);
  Learn(100, "01");
  EXPECT_EQ(Watch(0, 10), "gone 1");
}

TEST_F(AddressProxyTable, TrafficDoesNotStandInForTheDailyIAm) {
  Learn(100, "01");
  EXPECT_EQ(Watch(kDay - 5, kDay + 60, /*withTraffic=*/true), "probe 86400, probe 86410, gone 86420");
}

TEST_F(AddressProxyTable, OwnAndSubordinateEntriesDisplaceLearnedOnesAndNeverAge) {
  Learn(100, "01");
  Learn(101, "02");
  Learn(102, "03");
  Table::OwnAddress own{kNetwork, {}};
  own.mac.Assign(Hex("01"));
  table.UpdateOwnEntries({&own, 1}, IAm(1), kStart);
  table.SetSubordinateEntry(kNetwork, 9, IAm(101), kStart);
  EXPECT_THAT(Answers(), ElementsAre("102@03"));
  for (const auto& [instance, mac] : {std::pair{1, "07"}, {101, "07"}, {102, "01"}, {102, "09"}}) {
    EXPECT_EQ(Learn(instance, mac), ignored) << instance << "@" << mac;
  }
  EXPECT_THAT(table.AgeEntries(kStart + 2 * kDay), testing::SizeIs(1));

  table.SetNetworks({});
  EXPECT_EQ(table.GetEntryCount(), 1u) << "only the subordinate outlives the network's proxy";
  SetTimeout(60);
  table.ReleaseSubordinateEntry(101, 9, kStart);
  EXPECT_THAT(Answers(), ElementsAre("101@09"));
  EXPECT_EQ(Watch(0, 60), "probe 0, probe 10, gone 20");
}

TEST_F(AddressProxyTable, ANetworkIsSweptDailyWhateverTheClockDoes) {
  EXPECT_THAT(table.GetNetworksToSweep(kStart), ElementsAre(kNetwork));
  table.MarkNetworkSwept(kNetwork, kStart);
  EXPECT_THAT(table.GetNetworksToSweep(kStart + kDay - 1), IsEmpty());
  EXPECT_THAT(table.GetNetworksToSweep(0), IsEmpty());
  EXPECT_THAT(table.GetNetworksToSweep(kDay), ElementsAre(kNetwork));
}

}  // namespace
}  // namespace QVRBACnetStack
