#pragma once

#include <optional>
#include <span>

#include "stack/datalink/ipv6/BIpv6Address.h"

namespace QVRBACnetStack {

// Where each peer's VMAC was last heard from (Annex H.7). Times are the host's seconds.
class VmacTable {
 public:
  static constexpr size_t kCapacity = 64;

  struct Entry {
    Ipv6Vmac vmac;
    BIpv6Address address;
    bool confirmed;  // heard from the peer itself, not only through a BBMD
    uint32_t learnOrder;
    uint64_t lastHeard;
  };

  struct Learned {
    bool bindingChanged;
    bool confirmed;
  };

  // Nothing when it is refused: a binding in use gives way neither to another address nor to another peer.
  std::optional<Learned> Learn(const Ipv6Vmac& vmac, const BIpv6Address& address, bool forwarded,
                               std::optional<uint64_t> now);
  // True when it forgot a peer.
  bool Age(uint64_t now);

  std::optional<BIpv6Address> FindAddress(const Ipv6Vmac& vmac) const;
  // The confirmed VMAC that was heard from there last.
  std::optional<Ipv6Vmac> FindVmacByAddress(const BIpv6Address& address) const;
  std::span<const std::optional<Entry>> GetSlots() const { return slots_; }

 private:
  using Slot = std::optional<Entry>;

  Slot* FindRoom(std::optional<uint64_t> now);

  std::array<Slot, kCapacity> slots_;
  uint32_t learnCounter_ = 0;
  std::optional<uint64_t> agedAt_;  // nothing learned since
};

}  // namespace QVRBACnetStack
