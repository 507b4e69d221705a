#include "stack/transaction/BACnetStackInvokeIds.h"

#include <ctime>

#include "stack/encoding/Allocation.h"
#include "stack/log/BACnetStackLog.h"

namespace QVRBACnetStack {

std::optional<uint8_t> BACnetStackInvokeIds::GetInvokeId(const BACnetStackNetworkKey& peer) {
  if (peer.IsEmpty()) {
    Log().Error("Connection string does not exist");
    return std::nullopt;
  }
  auto entry = peers_.find(peer);
  if (entry == peers_.end()) {
    if (peers_.size() >= kMaxPeers) ForgetLeastRecentPeer();
    if (!TryAllocate([&] { entry = peers_.emplace(peer, Sequence{.next = DrawStart()}).first; })) return std::nullopt;
  }
  entry->second.lastUse = ++useCounter_;
  return entry->second.next++;
}

void BACnetStackInvokeIds::ForgetLeastRecentPeer() {
  peers_.erase(std::ranges::min_element(peers_, [](const auto& left, const auto& right) {
    // The stamps wrap.
    return static_cast<int32_t>(left.second.lastUse - right.second.lastUse) < 0;
  }));
}

// xorshift32, which never returns to 0.
uint8_t BACnetStackInvokeIds::DrawStart() {
  if (generator_ == 0) generator_ = static_cast<uint32_t>(std::time(nullptr) ^ reinterpret_cast<uintptr_t>(this));
  if (generator_ == 0) generator_ = 0x9E3779B9;
  generator_ ^= generator_ << 13;
  generator_ ^= generator_ >> 17;
  generator_ ^= generator_ << 5;
  return static_cast<uint8_t>(generator_ >> 24);
}

}  // namespace QVRBACnetStack
