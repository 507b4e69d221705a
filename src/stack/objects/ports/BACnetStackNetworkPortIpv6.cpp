/*
 * Stores the multicast address, virtual MAC table and BBMD configuration of a BACnet/IPv6 port and
 * answers reads of them, passing other properties to the base class. The BBMD configuration has an
 * active set and, once editing starts, a pending copy, which activation moves over the active one
 * as a whole.
 */
#include "stack/objects/ports/BACnetStackNetworkPortIpv6.h"

#include <algorithm>

#include "stack/encoding/Allocation.h"
#include "stack/objects/ports/PortAnswers.h"
#include "stack/types/tables/BACnetBDTEntry.h"

namespace QVRBACnetStack {
namespace {

using Port = BACnetStackNetworkPortIpv6;

}  // namespace

// Splits each stored peer into IP address and UDP port for its entry. The first failure ends the
// read, and an empty table is answered as a valid, empty list.
static PropertyResult AnswerTable(const PropertyRead& read, const std::vector<Port::Address>& table) {
  for (size_t position = 0; position < table.size(); ++position) {
    const Port::Address& peer = table[position];
    auto entry = BACnetBDTEntry::CreateWithBbmdIpv6Address(Port::IpAddressOf(peer), Port::UdpPortOf(peer));
    if (AnswerWith(read, std::move(entry), position).IsFailed()) return PropertyResult::failed;
  }
  read.value.SetValid(true);
  return PropertyResult::served;
}

namespace {

std::unique_ptr<BACnetHostNPort> MakeHostNPort(const std::optional<Port::Address>& address) {
  // Without an address the read still gets a value, made from port 0 alone.
  if (!address) return TryMake<BACnetHostNPort>(uint16_t{0});
  return TryMake<BACnetHostNPort>(Port::IpAddressOf(*address), Port::UdpPortOf(*address));
}

}  // namespace

// The IP address comes first and the port fills the last two octets, high octet first: 47808 is
// stored as BA C0. The caller must pass at least kIpv6Length octets.
Port::Address BACnetStackNetworkPortIpv6::MakeAddress(Octets ipv6Address, uint16_t udpPort) {
  Address address{};
  std::ranges::copy(ipv6Address.first(BACnetHostAddress::kIpv6Length), address.begin());
  WriteBigEndian(MutableOctets(address).last(sizeof udpPort), udpPort);
  return address;
}

PropertyResult BACnetStackNetworkPortIpv6::GetNetworkPortProperty(const PropertyRead& read) const {
  const ReportingScope scope;  // the answers of its tables are this read's
  using enum PropertyId;
  const BbmdConfiguration& shown = GetBbmdConfiguration();
  switch (read.property) {
    case bacnetIpv6Mode:
      return AnswerAs<BACnetIPMode>(read, shown.mode);
    case bbmdAcceptFdRegistrations:
      // The stored flag counts only in bbmd mode; in another mode the property reads false even if
      // the flag is set.
      return AnswerAs<BACnetPrimitiveBOOL>(read, shown.mode == IPMode::bbmd && shown.acceptFdRegistrations);
    case bbmdBroadcastDistributionTable:
      return AnswerTable(read, shown.broadcastDistributionTable);
    case fdBbmdAddress:
      return AnswerWith(read, MakeHostNPort(shown.fdBbmdAddress));
    case fdSubscriptionLifetime:
      return AnswerAs<BACnetPrimitiveUINT>(read, shown.fdSubscriptionLifetime);
    case virtualMacAddressTable:
      return AnswerList(read, virtualMacAddressTable_);
    case bacnetIpv6MulticastAddress:
      return AnswerAs<BACnetPrimitiveOctSTRING>(read, multicastAddress_);
    default:
      return BACnetStackNetworkPortBase::GetNetworkPortProperty(read);
  }
}

Port::BbmdConfiguration* BACnetStackNetworkPortIpv6::EditPendingBbmdConfiguration() {
  // The first call copies the active configuration, and later calls return the same copy, so edits
  // add up. The pointer is good only until the pending configuration is activated or dropped.
  if (!pendingBbmd_ && !TryAllocate([&] { pendingBbmd_ = activeBbmd_; })) {
    pendingBbmd_.reset();
    return Log().Error("Out of memory opening the pending BBMD configuration");
  }
  return &*pendingBbmd_;
}

bool BACnetStackNetworkPortIpv6::ActivatePendingBbmdConfiguration() {
  if (!pendingBbmd_) return false;
  activeBbmd_ = std::move(*pendingBbmd_);
  // Moving out of an optional leaves it engaged, so without the reset an emptied configuration
  // would still count as pending.
  pendingBbmd_.reset();
  return true;
}

void BACnetStackNetworkPortIpv6::SetActiveBbmdBroadcastDistributionTable(std::vector<Address> table) {
  // A pending copy opened earlier keeps its own table, which replaces this one on activation.
  activeBbmd_.broadcastDistributionTable = std::move(table);
}

bool BACnetStackNetworkPortIpv6::SetBacnetIpv6MulticastAddress(Octets address) {
  if (address.size() != multicastAddress_.size()) return false;
  std::ranges::copy(address, multicastAddress_.begin());
  multicastAddressSet_ = true;
  return true;
}

bool BACnetStackNetworkPortIpv6::SetVirtualMacAddressTable(Octets vmacs, Octets nativeAddresses, size_t count) {
  // Handled first, because count is the divisor below.
  if (count == 0) {
    virtualMacAddressTable_.clear();
    return true;
  }
  if (vmacs.empty() || nativeAddresses.empty()) return Log().Error("no VMAC table to copy");
  // Both inputs are flat runs of equal slices. Two entries with 6 and 36 octets give lengths 3 and
  // 18, so entry 1 starts at offsets 3 and 18.
  const size_t vmacLength = vmacs.size() / count;
  const size_t nativeLength = nativeAddresses.size() / count;
  if (vmacLength > BACnetVMACEntry::kMaxVirtualMacAddressLength) {
    return Log().Error("vmacLength=[%zu] is longer than a BACnetVMACEntry holds", vmacLength);
  }

  // Built aside and moved in at the end, so a failure at any entry keeps the previous table.
  std::vector<BACnetVMACEntry> table;
  if (!TryAllocate([&] { table.resize(count); })) return Log().Error("Out of memory");
  for (size_t index = 0; index < count; ++index) {
    BACnetVMACEntry& entry = table[index];
    if (!entry.SetVirtualMacAddress(vmacs.subspan(index * vmacLength, vmacLength)) ||
        !entry.SetNativeMacAddress(nativeAddresses.subspan(index * nativeLength, nativeLength))) {
      return Log().Error("failed to build VMAC table entry=[%zu]", index);
    }
    entry.MarkValid();
  }
  virtualMacAddressTable_ = std::move(table);
  return true;
}

}  // namespace QVRBACnetStack
