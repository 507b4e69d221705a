#pragma once

#include <optional>
#include <variant>

#include "stack/datalink/OutgoingFrame.h"
#include "stack/datalink/ipv6/BIpv6Address.h"
#include "stack/log/BACnetStackLog.h"

namespace QVRBACnetStack {

// Unicast frames that wait a moment for their destination to be resolved.
class HeldFrames {
 public:
  static constexpr size_t kCapacity = 4;

  // The half of the destination that is known. The peer is asked for the other.
  using Destination = std::variant<Ipv6Vmac, BIpv6Address>;

  struct Frame {
    Octets Get() const { return Octets(room).first(length); }

    FrameBuffer room;
    size_t length;
  };

  enum class HoldResult { full, alreadyAsked, askNow };

  // The frame must fit a FrameBuffer. One that is held already starts its wait again.
  HoldResult Hold(Octets frame, const Destination& destination, uint64_t now);
  // Takes out one frame that waits for this peer.
  std::optional<Frame> Release(const Ipv6Vmac& vmac, const BIpv6Address& address);
  // True when it dropped a frame. Its lines are those of the link's Loop.
  bool DropUnanswered(uint64_t now, const LogSite& site = {});

 private:
  struct Held {
    Destination destination;
    uint64_t heldSince;
    uint64_t lastAsked;
    Frame frame;
  };

  std::array<std::optional<Held>, kCapacity> slots_;
};

}  // namespace QVRBACnetStack
