#include <gtest/gtest.h>

#include "stack/network/BACnetLearnedRouteCache.h"
#include "support/Hex.h"

namespace QVRBACnetStack {
namespace {

TEST(LearnedRouteCache, MakesRoomByWhatWasLearnedLongestAgo) {
  BACnetLearnedRouteCache cache;
  for (uint16_t network = 1; network <= 32; ++network) cache.Learn(network, DataLinkType::mstp, 1, Hex("0A"));
  cache.Learn(1, DataLinkType::mstp, 1, Hex("0A"));
  cache.Learn(0xFFFF, DataLinkType::mstp, 1, Hex("0A"));
  cache.Learn(40, DataLinkType::mstp, 1, std::vector<uint8_t>(19));
  cache.Learn(33, DataLinkType::mstp, 1, Hex("0A"));
  for (uint16_t network = 1; network <= 33; ++network) EXPECT_EQ(cache.Find(network).has_value(), network != 2);
}

TEST(LearnedRouteCache, OnlyThePresentRouterCanWithdrawARoute) {
  BACnetLearnedRouteCache cache;
  cache.Learn(7, DataLinkType::mstp, 1, Hex("0A"));
  cache.Learn(7, DataLinkType::mstp, 2, Hex("0B"));
  EXPECT_FALSE(cache.Forget(7, Hex("0A")));
  EXPECT_EQ(cache.Find(7)->networkPortInstance, 2u);
  EXPECT_TRUE(cache.Forget(7, Hex("0B")));
  EXPECT_FALSE(cache.Find(7));
}

}  // namespace
}  // namespace QVRBACnetStack
