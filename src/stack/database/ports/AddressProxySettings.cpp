/*
 * Reduces the active proxy settings of the Network Ports to a list of networks with timeouts for
 * the device address proxy table, and turns the table's entries into BACnet objects when the table
 * is read. Entry times come from the table, shifted by the device's UTC offset, or from the
 * device's own Local_Date and Local_Time where the table asks for the local clock.
 */
#include "stack/database/ports/AddressProxySettings.h"

#include "stack/api/BACnetInterface.h"
#include "stack/database/BACnetDBDevice.h"
#include "stack/database/DeviceTables.h"
#include "stack/database/ReadOwnProperty.h"
#include "stack/objects/ports/BACnetStackNetworkPortBase.h"
#include "stack/types/tables/BACnetDeviceAddressProxyTableEntry.h"

namespace QVRBACnetStack {
namespace {

using Table = BACnetStackDeviceAddressProxyTable;

// The first port found on a network sets its timeout: ports on network 5 with timeouts 60 and 300,
// in that order, give the single pair {5, 60}. A timeout of 0 counts as not proxied.
std::vector<Table::NetworkTimeout> CollectProxiedNetworks(const BACnetDBDevice& device) {
  std::vector<Table::NetworkTimeout> networks;
  for (const auto [object, port] : device.GetStates<BACnetStackNetworkPortBase>()) {
    const DeviceAddressProxySettings proxy = port.GetActiveDeviceAddressProxy();
    const uint16_t network = port.GetNetworkNumber();
    if (!proxy.enable || proxy.timeout == 0 || network == kLocalNetwork) continue;
    if (std::ranges::count(networks, network, &Table::NetworkTimeout::network) == 0) {
      networks.push_back({network, proxy.timeout});
    }
  }
  return networks;
}

// Needs both values; if either cannot be read, the entry keeps the time it came with.
void StampWithLocalClock(const ObjectContext& device, BACnetDeviceAddressProxyTableEntry& entry) {
  const auto date = ReadOwnPropertyAs<BACnetPrimitiveDATE>(device, PropertyId::localDate);
  const auto time = ReadOwnPropertyAs<BACnetPrimitiveTIME>(device, PropertyId::localTime);
  if (date && time) entry.SetLastIAmTime({*date, *time});
}

}  // namespace

void UpdateDeviceAddressProxyNetworks(BACnetDBDevice& device) {
  if (!device.IsDeviceAddressProxyEnabled()) return;
  TryAllocate([&] { device.GetTables().addressProxy.SetNetworks(CollectProxiedNetworks(device)); });
}

bool InsertDeviceAddressProxyTable(BACnetDBDevice& device, BACnetAbstractSyntaxType& value) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDBDevice::GetDefaultDeviceProperty">;
  const Table& table = device.GetTables().addressProxy;
  const BACnetStackCallbacks* host = device.GetInterface() ? &device.GetInterface()->GetCallbacks() : nullptr;
  const int32_t utcOffset = host ? device.GetUtcOffset(*host) : 0;

  // Set before the loop, so that an empty table is answered as a valid, empty value.
  value.SetValid(true);
  for (size_t index = 0; index < table.GetEntryCount(); ++index) {
    auto entry = TryMake<BACnetDeviceAddressProxyTableEntry>();
    if (!entry || !table.GetEntryAt(index, utcOffset, *entry)) {
      return Here().Error("Device_Address_Proxy_Table read: failed to allocate an entry, index=[%zu]", index);
    }
    if (host && table.IsEntryTimeFromLocalClock(index)) {
      StampWithLocalClock({device, *host, device.GetDeviceIdentifier()}, *entry);
    }
    // The value owns the entry from here on.
    if (!value.InsertObjectAndTakeControl(std::move(entry))) return false;
  }
  return true;
}

}  // namespace QVRBACnetStack
