#include "stack/database/ports/BbmdActivation.h"

#include "stack/api/BACnetInterface.h"
#include "stack/database/BACnetDBDevice.h"
#include "stack/datalink/BACnetDataLinkLayer.h"
#include "stack/datalink/ipv4/BACnetDataLinkIPv4.h"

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

BACnetBVLLBDTEntry MakeEntry(const PendingBroadcastDistributionTable& table, size_t index, uint32_t port) {
  const uint32_t host = HostOf(table.GetIpAddress(index));
  BACnetBVLLBDTEntry entry(MakeBIpAddress(host, table.GetUdpPort(index)), table.GetMask(index));
  if (table.GetHostName(index).empty()) return entry;

  if (!entry.SetHostName(table.GetHostName(index), table.GetUdpPort(index))) {
    Log().Error("networkPort %u: failed to keep the host name of the pending BDT entry [%zu]", port, index);
  }
  // A name without an address must count as unresolved, whatever its port.
  if (host == 0) entry.SetHostIpAddress(BIpAddress{});
  return entry;
}

void ReplaceTable(BACnetBBMD& bbmd, const PendingBroadcastDistributionTable& table, uint32_t port) {
  bbmd.ClearBroadcastDistributionTable();
  for (size_t index = 0; index < table.GetCount(); ++index) {
    if (bbmd.AddBroadcastDistributionTableEntry(MakeEntry(table, index, port))) continue;
    Log().Error("networkPort %u: failed to add the pending BDT entry at offset %zu", port, index * table.kEntryLength);
  }
  if (table.ownEntryIndex && !bbmd.SetHostBDTEntryIndex(*table.ownEntryIndex)) {
    Log().Error("networkPort %u: failed to set the host BDT index %u", port, *table.ownEntryIndex);
  }
}

}  // namespace

void ActivatePendingBbmdAcceptFdRegistrations(const BACnetDBDevice& device, SelectedPorts ports) {
  for (const auto& [instance, port] : ports) {
    PendingPortValues& pending = port.GetPending();
    if (!pending.acceptFdRegistrations) continue;
    BACnetDataLinkIPv4* link = GetIpv4DataLinkForActivation(device, instance, pending.acceptFdRegistrationsLink);
    if (!link) {
      Log().Error("networkPort %u: no BACnet/IP data link to activate bbmdAcceptFdRegistrations on; it stays pending",
                  instance);
      continue;
    }
    link->SetAcceptFdRegistrations(*pending.acceptFdRegistrations);
    pending.acceptFdRegistrations.reset();
    pending.acceptFdRegistrationsLink.reset();
  }
}

void ActivatePendingBbmdBroadcastDistributionTable(const BACnetDBDevice& device, SelectedPorts ports) {
  for (const auto& [instance, port] : ports) {
    PendingPortValues& pending = port.GetPending();
    if (!pending.broadcastDistributionTable) continue;
    BACnetDataLinkIPv4* link = GetIpv4DataLinkForActivation(device, instance, pending.broadcastDistributionTableLink);
    if (!link || !link->IsBBMD()) {
      Log().Error("networkPort %u: no BBMD to activate bbmdBroadcastDistributionTable on; it stays pending", instance);
      continue;
    }
    ReplaceTable(link->GetBBMD(), *pending.broadcastDistributionTable, instance);
    pending.broadcastDistributionTable.reset();
    pending.broadcastDistributionTableLink.reset();
  }
}

}  // namespace QVRBACnetStack
