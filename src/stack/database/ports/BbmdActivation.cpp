/*
 * Moves pending BBMD and foreign device values from Network Ports into the data links that serve
 * them. For BACnet/IP, the accept flag and the distribution table are activated separately, and
 * each is cleared from the port only once a link has been found for it. For BACnet/IPv6, the whole
 * configuration first becomes the port's active one and is then applied to the link by Configure,
 * which also runs when nothing is pending because the port's own address may have changed. A port
 * without a suitable link is logged and skipped, and the remaining ports are still handled.
 */
#include "stack/database/ports/BbmdActivation.h"

#include "stack/api/BACnetInterface.h"
#include "stack/database/BACnetDBDevice.h"
#include "stack/database/ports/NetworkPortServices.h"
#include "stack/datalink/BACnetDataLinkLayer.h"
#include "stack/datalink/ipv4/BACnetDataLinkIPv4.h"
#include "stack/datalink/ipv6/BACnetDataLinkIPv6.h"
#include "stack/encoding/Allocation.h"
#include "stack/objects/ports/BACnetStackNetworkPortIpv6.h"

namespace QVRBACnetStack {
namespace {

// The link that the port has claimed; else the one that the value was written through, unless a port has claimed it.
BACnetDataLinkIPv4* GetIpv4DataLinkForActivation(const BACnetDBDevice& device, uint32_t port,
                                                 std::optional<size_t> writtenThrough) {
  if (!device.GetInterface()) return nullptr;
  const BACnetDataLinkLayer& layer = device.GetInterface()->GetDataLinkLayer();
  if (BACnetDataLinkIPv4* claimed = layer.FindIpv4DataLink({device.GetDeviceInstance(), port})) return claimed;
  BACnetDataLinkIPv4* link = writtenThrough ? layer.GetIpv4DataLink(*writtenThrough) : nullptr;
  return link && !link->GetClaim() ? link : nullptr;
}

}  // namespace

// An entry without a host name is complete with its address, UDP port and mask. When the name
// cannot be kept, that is logged and the entry is still returned.
static BACnetBVLLBDTEntry MakeEntry(const PendingBroadcastDistributionTable& table, size_t index, uint32_t port) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDBDevice::ActivatePendingBbmdBroadcastDistributionTable">;
  const uint32_t host = HostOf(table.GetIpAddress(index));
  BACnetBVLLBDTEntry entry(MakeBIpAddress(host, table.GetUdpPort(index)), table.GetMask(index));
  if (table.GetHostName(index).empty()) return entry;

  if (!entry.SetHostName(table.GetHostName(index), table.GetUdpPort(index))) {
    Here().Error("networkPort %u: failed to keep the host name of the pending BDT entry [%zu]", port, index);
  }
  // A name without an address must count as unresolved, whatever its port.
  if (host == 0) entry.SetHostIpAddress(BIpAddress{});
  return entry;
}

// A refused entry is logged and the loop goes on with the next. The host's own index is set last,
// because it points into the table that the loop fills.
static void ReplaceTable(BACnetBBMD& bbmd, const PendingBroadcastDistributionTable& table, uint32_t port) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDBDevice::ActivatePendingBbmdBroadcastDistributionTable">;
  bbmd.ClearBroadcastDistributionTable();
  for (size_t index = 0; index < table.GetCount(); ++index) {
    if (bbmd.AddBroadcastDistributionTableEntry(MakeEntry(table, index, port))) continue;
    // The log names an octet offset and not an index: entry 2 is reported at twice kEntryLength.
    Here().Error("networkPort %u: failed to add the pending BDT entry at offset %zu", port, index * table.kEntryLength);
  }
  if (table.ownEntryIndex && !bbmd.SetHostBDTEntryIndex(*table.ownEntryIndex)) {
    Here().Error("networkPort %u: failed to set the host BDT index %u", port, *table.ownEntryIndex);
  }
}

namespace {

using Ipv6Port = BACnetStackNetworkPortIpv6;

}  // namespace

// After newly written values, the port's table is cut down to what the link took: A, B, C with B
// refused leaves A, C in both. When the same configuration is applied again for a new address, the
// port's table is not touched: a refused B stays listed there and is offered to the link again at
// the next change of address.
static void ReplaceTable(BACnetDataLinkIPv6& link, Ipv6Port& port, bool newlyWritten) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDBDevice::ActivatePendingIpv6BbmdConfiguration">;
  const uint32_t instance = link.GetNetworkPortInstance();
  const std::vector<BIpv6Address>& table = port.GetActiveBbmdConfiguration().broadcastDistributionTable;
  // The entries that the link takes replace the written ones. Room for all of them is had first, so that an entry is
  // refused only for what it is and never for want of memory; without that room the link and the port keep their
  // tables.
  std::vector<BIpv6Address> taken;
  // Must come before the clearing below, which cannot be undone. The second reservation is only
  // needed when the port's table will be replaced.
  if (!link.ReserveBroadcastDistributionTable(table.size()) ||
      (newlyWritten && !TryAllocate([&] { taken.reserve(table.size()); }))) {
    Here().Error("networkPort %u: out of memory taking the BDT; the data link and the port keep their tables",
                 instance);
    return;
  }
  const bool replaces = newlyWritten;
  link.ClearBroadcastDistributionTable();
  for (size_t index = 0; index < table.size(); ++index) {
    if (link.AddBroadcastDistributionTableEntry(table[index])) {
      if (replaces) taken.push_back(table[index]);
    } else if (replaces) {
      Here().Error(
          "networkPort %u: BDT entry [%zu] was not taken by the data link; it is removed from "
          "BBMD_Broadcast_Distribution_Table",
          instance, index);
    } else if (!newlyWritten) {
      Here().Error(
          "networkPort %u: BDT entry [%zu] is this BBMD's own address; it is not forwarded to while the port has that "
          "address",
          instance, index);
    }
  }
  // Done last, since `table` refers to the very list that is replaced here.
  if (replaces) port.SetActiveBbmdBroadcastDistributionTable(std::move(taken));
}

// Brings the link in line with the port's active configuration and its present address. The order
// is fixed: drop an outdated registration, set the address, fill the table, then register or set
// the mode.
static void Configure(BACnetDataLinkIPv6& link, Ipv6Port& port, const std::optional<BIpv6Address>& ownAddress) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDBDevice::ActivatePendingIpv6BbmdConfiguration">;
  const uint32_t instance = link.GetNetworkPortInstance();
  const bool sameAddress = ownAddress == link.GetLocalAddress();
  // Has to run before the active configuration is read below, as it turns the pending values into
  // active ones.
  const bool newlyWritten = port.ActivatePendingBbmdConfiguration();
  // With nothing newly written, only a known and different address is a reason to go on. An
  // address that is unknown for the moment does not disturb a working link.
  if (!newlyWritten && (!ownAddress || sameAddress)) return;

  const Ipv6Port::BbmdConfiguration& active = port.GetActiveBbmdConfiguration();
  // Foreign mode registers only with both a BBMD address and a lifetime other than 0.
  const bool registers = active.mode == IPMode::foreign && active.fdBbmdAddress && active.fdSubscriptionLifetime != 0;
  // A changed lifetime alone does not end the registration: address and BBMD are the same, so the
  // link just registers again with the new lifetime. A move of the port from address A to B does
  // end it, even with the same BBMD.
  const bool sameRegistration = registers && sameAddress && active.fdBbmdAddress == link.GetForeignDeviceBbmdAddress();
  // The old registration is deleted under the address that made it.
  if (link.IsForeignDeviceBbmdSet() && !sameRegistration) link.SetMode(IPMode::normal);

  // Set before the table is filled, because whether an entry is the BBMD's own address depends on
  // it.
  link.SetLocalAddress(ownAddress);
  ReplaceTable(link, port, newlyWritten);
  link.SetAcceptFdRegistrations(active.acceptFdRegistrations);
  if (registers) {
    // A first request that is not sent is no reason to fall back to another mode; the link stays
    // with the registration.
    if (link.RegisterAsForeignDevice(*active.fdBbmdAddress, active.fdSubscriptionLifetime)) return;
    Here().Error("networkPort %u: the first Register-Foreign-Device was not sent; the data link asks again", instance);
    return;
  }
  if (active.mode == IPMode::foreign) {
    Here().Error(
        "networkPort %u: FOREIGN without an FD_BBMD_Address and an FD_Subscription_Lifetime registers with no BBMD",
        instance);
  }
  // Reached by every mode that does not register, including foreign with an incomplete
  // configuration.
  link.SetMode(active.mode);
}

void ActivatePendingBbmdAcceptFdRegistrations(const BACnetDBDevice& device, SelectedPorts ports) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDBDevice::ActivatePendingBbmdAcceptFdRegistrations">;
  for (const auto& [instance, port] : ports) {
    PendingPortValues& pending = port.GetPending();
    if (!pending.acceptFdRegistrations) continue;
    BACnetDataLinkIPv4* link = GetIpv4DataLinkForActivation(device, instance, pending.acceptFdRegistrationsLink);
    if (!link) {
      Here().Error("networkPort %u: no BACnet/IP data link to activate bbmdAcceptFdRegistrations on; it stays pending",
                   instance);
      continue;
    }
    link->SetAcceptFdRegistrations(*pending.acceptFdRegistrations);
    // The value and the link it was written through belong together, so both are cleared, and only
    // after the link has been given the value.
    pending.acceptFdRegistrations.reset();
    pending.acceptFdRegistrationsLink.reset();
  }
}

void ActivatePendingBbmdBroadcastDistributionTable(const BACnetDBDevice& device, SelectedPorts ports) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDBDevice::ActivatePendingBbmdBroadcastDistributionTable">;
  for (const auto& [instance, port] : ports) {
    PendingPortValues& pending = port.GetPending();
    if (!pending.broadcastDistributionTable) continue;
    BACnetDataLinkIPv4* link = GetIpv4DataLinkForActivation(device, instance, pending.broadcastDistributionTableLink);
    // A link that is not a BBMD is treated like a missing one, so GetBBMD is called only where
    // IsBBMD holds.
    if (!link || !link->IsBBMD()) {
      Here().Error("networkPort %u: no BBMD to activate bbmdBroadcastDistributionTable on; it stays pending", instance);
      continue;
    }
    ReplaceTable(link->GetBBMD(), *pending.broadcastDistributionTable, instance);
    // Cleared even if single entries were refused; those are only logged and are not tried again.
    pending.broadcastDistributionTable.reset();
    pending.broadcastDistributionTableLink.reset();
  }
}

void ActivatePendingIpv6BbmdConfiguration(BACnetDBDevice& device, const BACnetStackCallbacks& callbacks,
                                          SelectedPorts ports) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDBDevice::ActivatePendingIpv6BbmdConfiguration">;
  for (const auto& [instance, state] : ports) {
    auto* port = dynamic_cast<Ipv6Port*>(&state);
    // The selection can hold ports of other types, which have no such configuration.
    if (!port) continue;
    if (BACnetDataLinkIPv6* link = GetIpv6DataLinkForNetworkPort(device, instance)) {
      Configure(*link, *port, GetIpv6NetworkPortOwnAddress(device, instance, callbacks));
    } else if (port->HasPendingBbmdConfiguration()) {
      // Without a link nothing is activated, so the port's pending configuration is untouched. A
      // port with nothing pending is passed over without a log line.
      Here().Error(
          "networkPort %u: no BACnet/IPv6 data link serves this port; its BBMD and foreign device configuration stays "
          "pending",
          instance);
    }
  }
}

}  // namespace QVRBACnetStack
