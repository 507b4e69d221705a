#include <gtest/gtest.h>

#include "stack/datalink/ipv4/BACnetBBMD.h"
#include "stack/host/BACnetStackCallbacks.h"
#include "support/LogCapture.h"

namespace QVRBACnetStack {
namespace {

constexpr Ipv4Address kTwoHopMask{255, 255, 255, 255};

BIpAddress Node(uint32_t number) { return MakeBIpAddress(0x0A000001 + number, 47808); }

BACnetBVLLBDTEntry Named(std::string_view name, uint16_t port) {
  BACnetBVLLBDTEntry entry(BIpAddress{}, kTwoHopMask);
  entry.SetHostName(name, port);
  return entry;
}

TEST(BbmdTables, AnEntryIsKnownByItsAddressOrNameAndItsMask) {
  BACnetBBMD bbmd;
  const BACnetBVLLBDTEntry kDistinct[] = {{Node(0), kTwoHopMask},
                                          {Node(0), Ipv4Address{255, 255, 255, 0}},
                                          {BIpAddress{}, kTwoHopMask},
                                          Named("east", 1),
                                          Named("east", 2),
                                          Named("west", 1)};
  for (int round = 0; round < 2; ++round) {
    for (const auto& entry : kDistinct) EXPECT_TRUE(bbmd.AddBroadcastDistributionTableEntry(entry));
  }
  EXPECT_EQ(bbmd.GetBroadcastDistributionTable().size(), std::size(kDistinct));
  EXPECT_FALSE(bbmd.SetHostBDTEntryIndex(std::size(kDistinct)));
}

TEST(BbmdTables, FullTablesRefuseOnlyNewEntries) {
  LogCapture log;
  BACnetStackCallbacks callbacks;
  BACnetBBMD bbmd;
  bbmd.InitializeServices(callbacks);
  for (uint32_t node = 0; node <= 512; ++node) {
    EXPECT_EQ(bbmd.AddBroadcastDistributionTableEntry({Node(node), kTwoHopMask}), node < 512);
  }
  EXPECT_TRUE(bbmd.AddBroadcastDistributionTableEntry({Node(7), kTwoHopMask}));

  EXPECT_FALSE(bbmd.AddForeignDevice(Node(0), 60)) << "without a clock it would never expire";
  uint64_t now = 1000;
  callbacks.CallbackGetSystemTime = [&] { return now; };
  for (uint32_t node = 0; node <= 128; ++node) EXPECT_EQ(bbmd.AddForeignDevice(Node(node), 60), node < 128);
  now += 10;
  EXPECT_TRUE(bbmd.AddForeignDevice(Node(7), 100));

  now += 80;
  bbmd.AgeForeignDeviceTable();
  ASSERT_EQ(bbmd.GetForeignDeviceTable().size(), 1u);
  EXPECT_EQ(bbmd.GetForeignDeviceTable()[0].GetIpAddress(), Node(7));
  EXPECT_EQ(bbmd.GetForeignDeviceTable()[0].GetRemainingTimeToLive(), 50);
}

}  // namespace
}  // namespace QVRBACnetStack
