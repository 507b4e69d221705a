#include "stack/datalink/ipv6/HeldFrames.h"

#include "stack/log/BACnetStackLog.h"

namespace QVRBACnetStack {
namespace {

constexpr uint64_t kWaitSeconds = 3;

}  // namespace

HeldFrames::HoldResult HeldFrames::Hold(Octets frame, const Destination& destination, uint64_t now) {
  bool askedThisSecond = false;
  for (std::optional<Held>& slot : slots_) {
    if (!slot || slot->destination != destination) continue;
    if (std::ranges::equal(slot->frame.Get(), frame)) {
      slot->heldSince = slot->lastAsked = now;
      return HoldResult::askNow;
    }
    askedThisSecond |= slot->lastAsked == now;
  }

  const auto free = std::ranges::find(slots_, false, &std::optional<Held>::has_value);
  if (free == slots_.end()) return HoldResult::full;
  *free = Held{destination, now, now, {{}, frame.size()}};
  std::copy(frame.begin(), frame.end(), (*free)->frame.room.begin());
  return askedThisSecond ? HoldResult::alreadyAsked : HoldResult::askNow;
}

std::optional<HeldFrames::Frame> HeldFrames::Release(const Ipv6Vmac& vmac, const BIpv6Address& address) {
  for (std::optional<Held>& slot : slots_) {
    if (!slot || (slot->destination != Destination(vmac) && slot->destination != Destination(address))) continue;
    const Frame frame = slot->frame;
    slot.reset();
    return frame;
  }
  return std::nullopt;
}

bool HeldFrames::DropUnanswered(uint64_t now, const LogSite& site) {
  bool dropped = false;
  for (std::optional<Held>& slot : slots_) {
    if (!slot) continue;
    slot->heldSince = std::min(slot->heldSince, now);
    slot->lastAsked = std::min(slot->lastAsked, now);
    if (now - slot->heldSince < kWaitSeconds) continue;
    site.Error(
        "Dropping a held message: the peer did not answer the %s",
        std::holds_alternative<Ipv6Vmac>(slot->destination) ? "Address-Resolution" : "Virtual-Address-Resolution");
    slot.reset();
    dropped = true;
  }
  return dropped;
}

}  // namespace QVRBACnetStack
