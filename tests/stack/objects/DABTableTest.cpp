/*
 * Checks the table that binds device instances to network addresses, plans the Who-Is requests
 * that look for them and holds writes until they can be sent. Entries are created by Acquire,
 * filled in by I-Am messages and dropped by the last Release. The tests pass the time in as plain
 * seconds, so a tick can be placed at any moment.
 */
#include "stack/objects/DABTable.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "stack/types/addressing/BACnetAddressBinding.h"
#include "support/Coding.h"
#include "support/LogCapture.h"

namespace QVRBACnetStack {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

constexpr int64_t kStart = 1'000'000;
constexpr int64_t kInterval = 3600;

class DABTableTest : public testing::Test {
 protected:
  void HearIAm(uint32_t device, DataLinkType type, std::string_view from, uint16_t network = 0,
               std::string_view mac = "", std::string_view vmac = "") {
    table.UpdateBinding(device, type, {Hex(from), 2, network, Hex(mac)}, Hex(vmac));
  }

  // The Who-Is requests that a tick sends, each as "limits to network via connection string".
  std::vector<std::string> Probe(int64_t now, DABTable::Filter excluded = DABTable::kNoneExcluded) {
    std::vector<std::string> sent;
    // Follows the order of a tick: the time is noted first, then the plan is built, and the probes
    // are marked last with the same filter. Marking is what makes the next tick wait for the
    // interval.
    if (!table.NoteTime(now)) return sent;
    for (const PlannedWhoIs& request : table.BuildWhoIsPlan(now, excluded)) {
      if (!request.CanBeSent()) continue;
      sent.push_back(std::to_string(request.lowLimit) + "-" + std::to_string(request.highLimit) + " to " +
                     std::to_string(request.route.network) + " via " + ToHex(request.route.connectionString.Get()));
    }
    table.MarkProbed(now, excluded);
    return sent;
  }

  std::string Binding(size_t index) const {
    BACnetAddressBinding binding;
    return table.GetBinding(index, binding) ? Encoded(binding) : "skipped";
  }

  static PendingWrite Write(uint32_t device, double value, uint32_t writeId = 0, uint8_t priority = 8) {
    return {{device, {ObjectType::analogValue, 1}, PropertyId::presentValue}, priority, Datatype::real, value, writeId};
  }

  std::vector<double> TakeValues(uint32_t device) {
    std::vector<double> values;
    for (const PendingWrite& write : table.TakePendingWrites(device)) values.push_back(write.value);
    return values;
  }

  LogCapture log;
  DABTable table;
};

TEST_F(DABTableTest, AnEntryAndItsWritesLastUntilTheLastReferenceGoes) {
  table.Acquire(5);
  table.Acquire(5);
  ASSERT_TRUE(table.RememberPendingWrite(Write(5, 1)));
  // Release tells whether the device had an entry. Two references need two releases, a third finds
  // nothing, and writes for a device without an entry are refused.
  EXPECT_TRUE(table.Release(5));
  EXPECT_TRUE(table.HasPendingWrites(5));
  EXPECT_TRUE(table.Release(5));
  EXPECT_FALSE(table.HasPendingWrites(5));
  EXPECT_FALSE(table.Release(5));
  EXPECT_FALSE(table.RememberPendingWrite(Write(5, 1)));
}

TEST_F(DABTableTest, AFullTableRefusesOnlyWhatIsNew) {
  // 4194303 is the BACnet wildcard instance and no real device, so it is refused even by an empty
  // table.
  EXPECT_FALSE(table.Acquire(4194303));
  for (uint32_t device = 0; device < DABTable::kMaxEntries; ++device) ASSERT_TRUE(table.Acquire(device));
  EXPECT_FALSE(table.Acquire(9000));
  EXPECT_THAT(log.Take(), HasSubstr("table full (max=[4096]), rejecting deviceInstance=[9000]"));
  EXPECT_TRUE(table.Acquire(7));

  for (uint32_t device = 0; device < DABTable::kMaxPendingWrites; ++device)
    table.RememberPendingWrite(Write(device, 1));
  EXPECT_FALSE(table.RememberPendingWrite(Write(300, 1)));
  // Device 7 already has a write for this property and priority. Replacing its value takes no new
  // room, so it succeeds where device 300 was refused.
  EXPECT_TRUE(table.RememberPendingWrite(Write(7, 2)));
  EXPECT_THAT(TakeValues(7), ElementsAre(2));
}

TEST_F(DABTableTest, ALaterWriteReplacesAnEarlierOneUnlessAChannelCountsIt) {
  table.Acquire(5);
  table.Acquire(6);
  // Without a write ID, 5 takes the place of 1 at the front. The two writes with ID 9 both stay,
  // and 6 stays because its priority differs.
  for (const PendingWrite& write : {Write(5, 1), Write(5, 2, 9), Write(5, 3, 9), Write(6, 4), Write(5, 5),
                                    Write(5, 6, 0, 9), Write(5, 7, 10), Write(5, 8, 10), Write(5, 9, 0, 10)}) {
    ASSERT_TRUE(table.RememberPendingWrite(write));
  }
  // ID 0 means that no channel counts the write, so cancelling it removes nothing. ID 10 takes
  // away 7 and 8.
  table.CancelPendingWritesForWriteId(0);
  table.CancelPendingWritesForWriteId(10);
  // The write is found by its property and priority, not by its value: 0 is given here, but 9 is
  // removed.
  table.RemovePendingWrite(Write(5, 0, 0, 10));
  EXPECT_THAT(TakeValues(5), ElementsAre(5, 2, 3, 6));
  // Taking the writes empties the list for this device but leaves those of device 6.
  EXPECT_THAT(TakeValues(5), IsEmpty());
  EXPECT_THAT(TakeValues(6), ElementsAre(4));
}

TEST_F(DABTableTest, UnboundDevicesAreSoughtInRangesOnceAnyIAmHasShownTheWay) {
  for (uint32_t device : {200, 100, 126, 105, 115}) table.Acquire(device);
  EXPECT_THAT(Probe(kStart), IsEmpty());

  // An I-Am from the global broadcast network does not bind the device, but it shows a connection
  // by which all five can be sought.
  HearIAm(100, DataLinkType::sc, "AA", kGlobalBroadcastNetwork);
  EXPECT_EQ(table.Resolve(100), nullptr);
  EXPECT_THAT(Probe(kStart + 1),
              ElementsAre("100-115 to 65535 via AA", "126-126 to 65535 via AA", "200-200 to 65535 via AA"));
  EXPECT_THAT(Probe(kStart + 2), IsEmpty());

  // Device 1 is not in the table, yet its I-Am changes the way requests go. On MS/TP they are sent
  // to FF, the broadcast address.
  HearIAm(1, DataLinkType::mstp, "07");
  table.ProbeNow(126);
  EXPECT_THAT(Probe(kStart + 3), ElementsAre("126-126 to 65535 via FF"));
  HearIAm(1, DataLinkType::ipv4, "0A 00 00 01 BA C0");
  table.ProbeNow(126);
  EXPECT_THAT(Probe(kStart + 4), ElementsAre("126-126 to 65535 via "));
}

TEST_F(DABTableTest, ASilentDeviceTurnsUnresponsiveButStaysBound) {
  table.Acquire(5);
  table.Acquire(6);
  HearIAm(5, DataLinkType::mstp, "07", 12, "21");
  HearIAm(6, DataLinkType::mstp, "08");
  for (int pass = 0; pass < 3; ++pass) {
    EXPECT_EQ(table.GetState(5), DABTable::State::bound);
    const int64_t now = kStart + pass * kInterval;
    // Device 6 is excluded and gets no probes, so its silence does not count against it.
    EXPECT_THAT(Probe(now, [](uint32_t device) { return device == 6; }), ElementsAre("5-5 to 12 via 07"));
    EXPECT_THAT(Probe(now + kInterval - 1), IsEmpty());
  }
  // Three unanswered probes, one per interval, make the device unresponsive. Its address still
  // resolves.
  EXPECT_EQ(table.GetState(5), DABTable::State::unresponsive);
  EXPECT_EQ(table.GetState(6), DABTable::State::bound);
  EXPECT_NE(table.Resolve(5), nullptr);

  // A new I-Am restores the bound state, and the single probe that follows does not undo it.
  HearIAm(5, DataLinkType::mstp, "07", 12, "21");
  Probe(kStart + 3 * kInterval);
  EXPECT_EQ(table.GetState(5), DABTable::State::bound);
}

TEST_F(DABTableTest, ProbingGoesOnAfterTheClockIsSetBackAndStopsWithIntervalZero) {
  table.Acquire(5);
  HearIAm(5, DataLinkType::mstp, "07");
  Probe(kStart);
  // The clock has gone back from 1,000,000 to 1,000. The interval is counted from the new time, so
  // the next probe comes at 4,600 and not after 1,003,600.
  EXPECT_THAT(Probe(1000), IsEmpty());
  EXPECT_THAT(Probe(1000 + kInterval), ElementsAre("5-5 to 0 via 07"));

  table.SetProbeSettings({.interval = 0});
  // Even an explicit request to probe sends nothing while the interval is 0.
  table.ProbeNow(5);
  EXPECT_THAT(Probe(kStart), IsEmpty());
}

TEST_F(DABTableTest, ABindingShowsTheMacThenTheVmacThenAShortConnectionString) {
  for (uint32_t device = 1; device <= 5; ++device) table.Acquire(device);
  HearIAm(1, DataLinkType::ipv6, "AA", 12, "21", "01 02 03");
  HearIAm(2, DataLinkType::ipv6, "AA", 0, "", "01 02 03");
  HearIAm(3, DataLinkType::ipv6, "AA", 0, "", "01 02 03");
  // Replaces the binding just made. The seven-byte VMAC is passed over, and the one-byte
  // connection string is shown instead.
  HearIAm(3, DataLinkType::mstp, "AA", 0, "", "01 02 03 04 05 06 07");
  HearIAm(4, DataLinkType::sc, "01 02 03 04 05 06 07");
  EXPECT_EQ(Binding(0), "C4 02 00 00 01 21 0C 61 21");
  EXPECT_EQ(Binding(1), "C4 02 00 00 02 21 00 63 01 02 03");
  EXPECT_EQ(Binding(2), "C4 02 00 00 03 21 00 61 AA");
  // Device 4 has just a seven-byte connection string, device 5 was never heard, and index 5 is
  // past the end.
  for (size_t index : {3, 4, 5}) EXPECT_EQ(Binding(index), "skipped");
}

}  // namespace
}  // namespace QVRBACnetStack
