#pragma once

#include <map>
#include <optional>

#include "stack/transaction/PeerKeys.h"

namespace QVRBACnetStack {

// Hands out the invoke IDs of our confirmed requests: one sequence for each peer, from a random start.
class BACnetStackInvokeIds {
 public:
  static constexpr size_t kMaxPeers = 4096;

  std::optional<uint8_t> GetInvokeId(const BACnetStackNetworkKey& peer);
  // Makes the starts repeatable. Left at 0, the seed comes from the wall clock.
  void Seed(uint32_t seed) { generator_ = seed; }

 private:
  struct Sequence {
    uint8_t next = 0;
    uint32_t lastUse = 0;
  };

  void ForgetLeastRecentPeer();
  uint8_t DrawStart();

  std::map<BACnetStackNetworkKey, Sequence> peers_;
  uint32_t useCounter_ = 0;
  uint32_t generator_ = 0;
};

}  // namespace QVRBACnetStack
