#pragma once

#include <cstdint>

namespace QVRBACnetStack {

// The limits that hold for every device of a database.
struct BACnetDatabaseSettings {
  static constexpr int32_t kNoLimit = -1;

  int32_t maxActiveCovSubscriptions = kNoLimit;  // the most entries that a read of Active_COV_Subscriptions may return
  uint32_t deviceBindingProbeInterval = 3600;    // seconds
  uint32_t deviceBindingWhoIsGap = 10;
  uint32_t deviceBindingProbeFailureLimit = 3;
};

}  // namespace QVRBACnetStack
