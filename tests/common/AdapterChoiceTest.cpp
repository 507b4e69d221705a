/*
 * Checks how one adapter is picked from a fixed list, by a given text or as the default, with
 * Select folding the outcome into one string so that a single comparison covers both the address
 * and the error.
 */
#include "common/AdapterChoice.h"

#include <gmock/gmock.h>

namespace {

constexpr IPv4Address kMask{255, 255, 255, 0};

// The first has no address, so the default must pass over it; the last two share a name, so only
// an address tells them apart.
const std::vector<NetworkAdapter> kAdapters{
    {"unplugged", "", {0, 0, 0, 0}, {}, false},
    {"Ethernet", "Fast Card", {192, 168, 1, 10}, kMask, true},
    {"twin", "", {10, 0, 0, 1}, kMask, true},
    {"twin", "", {10, 0, 0, 2}, kMask, false},
};

/// The chosen address, or the error.
std::string Select(const std::string& text, std::span<const NetworkAdapter> adapters = kAdapters) {
  NetworkAdapter chosen;
  std::string error;
  return SelectAdapter(adapters, text, chosen, error) ? FormatIPv4Address(chosen.address) : error;
}

TEST(AdapterChoice, ByAddressNameOrDescription) {
  // This adapter is down, but its address still selects it.
  EXPECT_EQ(Select("10.0.0.2"), "10.0.0.2");
  EXPECT_EQ(Select("ETHERNET"), "192.168.1.10");
  EXPECT_EQ(Select("fast card"), "192.168.1.10");
}

TEST(AdapterChoice, FailureListsTheChoices) {
  EXPECT_THAT(Select("192.168.001.010"), testing::StartsWith("no network adapter"));
  EXPECT_THAT(Select("eth0", {}), testing::EndsWith("\"eth0\". This computer's IPv4 adapters:\n    (none)"));
  EXPECT_EQ(Select("twin", std::span(kAdapters).last(2)),
            "\"twin\" has more than one IPv4 address; give the address instead. This computer's IPv4 adapters:\n"
            "    twin 10.0.0.1/255.255.255.0\n"
            "    twin 10.0.0.2/255.255.255.0 (down)");
}

TEST(AdapterChoice, DefaultIsTheFirstRealAddress) {
  IPv4Address address{};
  IPv4Address mask{};
  EXPECT_FALSE(QVRExampleHelper::GetLocalIPv4Address(address, mask, std::span(kAdapters).first(1)));
  EXPECT_TRUE(QVRExampleHelper::GetLocalIPv4Address(address, mask, kAdapters));
  EXPECT_EQ(FormatIPv4Address(address), "192.168.1.10");
}

}  // namespace
