/*
 * Checks a router of virtual BACnet networks, which starts with device 500 on network 5 and device
 * 0 on network 6.
 */
#include <gtest/gtest.h>

#include "stack/network/router/BACnetVirtualRouter.h"
#include "support/Hex.h"
#include "support/LogCapture.h"

namespace QVRBACnetStack {
namespace {

class VirtualRouterTest : public testing::Test {
 protected:
  VirtualRouterTest() {
    router_.AddVirtualNetwork(5);
    router_.AddVirtualNetwork(6);
    router_.AddVirtualDevice(5, 500);
    router_.AddVirtualDevice(6, 0);
  }

  LogCapture log_;
  BACnetVirtualRouter router_;
};

TEST_F(VirtualRouterTest, AddressesADeviceByItsInstance) {
  EXPECT_EQ(ToHex(BACnetVirtualRouter::EncodeDeviceAddress(500).Get()), "01 F4");
  EXPECT_EQ(ToHex(BACnetVirtualRouter::EncodeDeviceAddress(0).Get()), "00");
  // A four-byte address may carry leading zeros, so 00 00 01 F4 still means 500, while the same
  // number in five bytes is refused.
  EXPECT_EQ(router_.FindVirtualDevice(5, Hex("00 00 01 F4")), 500u);
  EXPECT_FALSE(router_.FindVirtualDevice(5, Hex("00 00 00 01 F4")));
  EXPECT_FALSE(router_.FindVirtualDevice(6, Hex("01 F4")));
  EXPECT_FALSE(router_.FindVirtualDevice(6, {}));
}

TEST_F(VirtualRouterTest, RenumberingKeepsNetworksAndDevicesUnique) {
  EXPECT_FALSE(router_.AddVirtualDevice(6, 500));
  // 0 is taken on the other network, 500 is the device's own number, and 4194304 is 2^22, one past
  // the largest instance.
  for (const uint32_t refused : {0, 500, 4194304}) EXPECT_FALSE(router_.UpdateVirtualDeviceInstance(500, refused));
  for (const uint16_t refused : {0, 6, 0xFFFF}) EXPECT_FALSE(router_.UpdateVirtualNetworkNumber(5, refused));
  EXPECT_FALSE(router_.UpdateVirtualDeviceInstance(7, 8));
  EXPECT_FALSE(router_.UpdateVirtualNetworkNumber(7, 7));

  // Unlike a device, a network may be given the number it already has.
  EXPECT_TRUE(router_.UpdateVirtualNetworkNumber(5, 5));
  EXPECT_TRUE(router_.UpdateVirtualNetworkNumber(5, 9));
  EXPECT_TRUE(router_.UpdateVirtualDeviceInstance(500, 501));
  EXPECT_EQ(router_.GetVirtualNetworks(), (BACnetVirtualRouter::Networks{{6, {0}}, {9, {501}}}));
}

}  // namespace
}  // namespace QVRBACnetStack
