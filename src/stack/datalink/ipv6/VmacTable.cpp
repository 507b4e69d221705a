#include "stack/datalink/ipv6/VmacTable.h"

#include "stack/log/BACnetStackLog.h"

namespace QVRBACnetStack {
namespace {

constexpr uint64_t kInUseSeconds = 60;
constexpr uint64_t kLifetimeSeconds = 3600;

// Without a clock nothing is known to be quiet.
bool IsQuiet(const VmacTable::Entry& entry, std::optional<uint64_t> now) {
  return now && *now >= entry.lastHeard + kInUseSeconds;
}

}  // namespace

static bool MayMove(const VmacTable::Entry& entry, bool forwarded, std::optional<uint64_t> now) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDataLinkIPv6::LearnVmacEntry">;
  const Ipv6Vmac& vmac = entry.vmac;
  if (forwarded && !IsQuiet(entry, now)) {
    Here().Notice(
        "Fyi - VMAC [%02X%02X%02X] is known at another address still in use; a Forwarded-NPDU does not move it",
        vmac[0], vmac[1], vmac[2]);
    return false;
  }
  if (now && entry.confirmed && !IsQuiet(entry, now)) {
    return Here().Error(
        "Duplicate VMAC [%02X%02X%02X]: heard from a second B/IPv6 address while the first is still in use; not "
        "learned",
        vmac[0], vmac[1], vmac[2]);
  }
  Here().Notice("Fyi - VMAC [%02X%02X%02X] is now heard from another B/IPv6 address; the table follows it", vmac[0],
                vmac[1], vmac[2]);
  return true;
}

namespace {

auto Holds(const Ipv6Vmac& vmac) {
  return [&vmac](const std::optional<VmacTable::Entry>& slot) { return slot && slot->vmac == vmac; };
}

}  // namespace

std::optional<VmacTable::Learned> VmacTable::Learn(const Ipv6Vmac& vmac, const BIpv6Address& address, bool forwarded,
                                                   std::optional<uint64_t> now) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDataLinkIPv6::LearnVmacEntry">;
  if (!IsIpv6Unicast(address)) return std::nullopt;
  if (learnCounter_ != UINT32_MAX) ++learnCounter_;

  const auto known = std::ranges::find_if(slots_, Holds(vmac));
  const bool isKnown = known != slots_.end();
  const bool unchanged = isKnown && (*known)->address == address;
  if (isKnown && !unchanged && !MayMove(**known, forwarded, now)) return std::nullopt;
  Slot* slot = isKnown ? &*known : FindRoom(now);
  if (!slot) {
    Here().Error("The VMAC table is full of peers heard recently; VMAC [%02X%02X%02X] is not learned", vmac[0], vmac[1],
                 vmac[2]);
    return std::nullopt;
  }

  const bool confirmed = !forwarded || (unchanged && (*slot)->confirmed);
  *slot = Entry{vmac, address, confirmed, learnCounter_, now.value_or(0)};
  agedAt_.reset();
  return Learned{.bindingChanged = !unchanged, .confirmed = confirmed};
}

VmacTable::Slot* VmacTable::FindRoom(std::optional<uint64_t> now) {
  if (const auto free = std::ranges::find(slots_, false, &Slot::has_value); free != slots_.end()) return &*free;
  Slot& oldest = *std::ranges::min_element(slots_, {}, [](const Slot& slot) { return slot->learnOrder; });
  return IsQuiet(*oldest, now) ? &oldest : nullptr;
}

bool VmacTable::Age(uint64_t now) {
  // Ticks come far more often than seconds, and within one second nothing can age.
  if (agedAt_ == now) return false;
  agedAt_ = now;
  bool forgot = false;
  for (Slot& slot : slots_) {
    if (!slot) continue;
    slot->lastHeard = std::min(slot->lastHeard, now);
    if (now - slot->lastHeard < kLifetimeSeconds) continue;
    slot.reset();
    forgot = true;
  }
  return forgot;
}

std::optional<BIpv6Address> VmacTable::FindAddress(const Ipv6Vmac& vmac) const {
  const auto known = std::ranges::find_if(slots_, Holds(vmac));
  return known == slots_.end() ? std::nullopt : std::optional((*known)->address);
}

std::optional<Ipv6Vmac> VmacTable::FindVmacByAddress(const BIpv6Address& address) const {
  const Entry* latest = nullptr;
  for (const Slot& slot : slots_) {
    if (!slot || !slot->confirmed || slot->address != address) continue;
    if (!latest || slot->learnOrder > latest->learnOrder) latest = &*slot;
  }
  return latest ? std::optional(latest->vmac) : std::nullopt;
}

}  // namespace QVRBACnetStack
