/*
 * Creates Network Port objects, binds them to data links, activates their pending values and
 * renumbers virtual ports. An addition goes through the database first, and only a port at the
 * bacnetApplication level then claims a data link for its network type. A failed claim takes the
 * new object back out, so the order of these steps matters. Once a port is in place, the network
 * numbers of a routing default device are made writable. The remaining methods look up existing
 * ports and change their state directly.
 */
#include "stack/api/BACnetInterface.h"
#include "stack/database/BACnetDatabase.h"
#include "stack/database/ports/NetworkPortActivation.h"
#include "stack/database/ports/NetworkPortServices.h"
#include "stack/datalink/BACnetDataLinkLayer.h"
#include "stack/datalink/DataLinkKinds.h"
#include "stack/datalink/ipv4/BACnetDataLinkIPv4.h"
#include "stack/datalink/sc/BACnetDataLinkSC.h"
#include "stack/encoding/Allocation.h"
#include "stack/network/BACnetNetworkLayer.h"
#include "stack/objects/ports/BACnetStackNetworkPortBase.h"

namespace QVRBACnetStack {
namespace {

// Converts to false, so a caller can log and fail in one return. The site parameter lets a helper
// log under the name of the API call it works for.
Failed RefuseForWantOfLink(DataLinkType type, uint32_t port, const LogSite& site = {}) {
  const DataLinkNames names = NamesOf(type);
  return site.Error(
      "Cannot add %s Network Port object=[%u]: no %s data link instance is available for it. Raise %s to support more "
      "%s ports.",
      names.standard, port, names.standard, names.limit, names.standard);
}

}  // namespace

// A failure here is only logged: the claim that led to it still succeeds, with the object's mode
// differing from the link's.
static void SyncNetworkPortBbmdModeWithDataLink(BACnetDBDevice& device, const BACnetDataLinkIPv4& link) {
  if (!link.IsBBMD() || EnableNetworkPortBbmdMode(device, link.GetNetworkPortInstance())) return;
  Log().Error("The port's data link is a BBMD but its Network Port object's BACnet_IP_Mode could not be set to BBMD");
}

bool BACnetInterface::AddNetworkPortObjectWithNetworkNumber(uint32_t deviceInstance, uint32_t port, NetworkType type,
                                                            ProtocolLevel level, uint16_t networkNumber,
                                                            NetworkNumberQuality quality, uint32_t referencePort) {
  // A real port may not share its number with a virtual network; only a port of the virtual type
  // may carry such a number.
  if (type != NetworkType::virtual_ && networkLayer_->IsVirtualNetwork(networkNumber)) {
    return Log().Error("networkNumber=[%u] is a virtual network of this device", networkNumber);
  }
  const BACnetObjectIdentifier object(ObjectType::networkPort, port);
  BACnetDBDevice* device = database_->GetDBDevice(deviceInstance);
  // For an existing port this may overwrite level, so it has to run before level is used by the
  // database call and the claim below.
  if (device && device->ObjectExists(object) && !ResolveNetworkPortReAddProtocolLevel(*device, port, type, level))
    return false;
  // The database refuses a missing device.
  const auto addition = device ? std::optional(device->NoteAddition(object)) : std::nullopt;
  if (!database_->AddNetworkPortObject(deviceInstance, port, type, {level, networkNumber, quality, referencePort}))
    return false;

  // A port at any other protocol level is stored without a data link.
  if (level == ProtocolLevel::bacnetApplication &&
      !ClaimDataLinkForNewNetworkPortObject({deviceInstance, port}, type)) {
    // The addition holds a value here, since the database call above has succeeded and so the
    // device exists.
    device->TakeBack(*addition);
    return false;
  }
  // Claims again for the port that has just been bound, to reach its link. Unlike a refused claim,
  // a failed sync does not take the object back.
  if (level == ProtocolLevel::bacnetApplication && type == NetworkType::secureConnect &&
      !dataLinkLayer_->ClaimSCDataLinkForNetworkPort({deviceInstance, port})->SyncTrackedBACnetSCNetworkPort()) {
    return Log().Error(
        "Cannot add BACnet/SC Network Port object=[%u]: failed to sync the claimed BACnet/SC data link to it. The "
        "object is left in place - re-adding it is safe and retries the sync.",
        port);
  }
  ApplyRouterNetworkNumberWritability(deviceInstance);
  return true;
}

// A port may be added again, to bind it anew, but stays what it is.
bool BACnetInterface::ResolveNetworkPortReAddProtocolLevel(const BACnetDBDevice& device, uint32_t port,
                                                           NetworkType type, ProtocolLevel& level) const {
  // The level parameter is both input and output. If a port was created at bacnetApplication and
  // is added again with another level, level comes back as bacnetApplication, so the caller claims
  // its data link again. A different network type is refused instead.
  const auto* existing = device.FindState<BACnetStackNetworkPortBase>(port);
  if (!existing) return true;
  if (existing->GetNetworkType() != type) {
    return Log().Error(
        "Network Port object=[%u] already exists with networkType=[%u]; it cannot be re-added as networkType=[%u]",
        port, static_cast<unsigned>(existing->GetNetworkType()), static_cast<unsigned>(type));
  }
  level = existing->GetProtocolLevel();
  return true;
}

// Types without a case of their own need no link and succeed.
bool BACnetInterface::ClaimDataLinkForNewNetworkPortObject(NetworkPortClaim claim, NetworkType type) {
  using Adding = ReportsAs<"QVRBACnetStack::BACnetInterface::AddNetworkPortObjectWithNetworkNumber">;
  switch (type) {
    case NetworkType::mstp:
      if (dataLinkLayer_->ClaimMstpDataLinkForNetworkPort(claim)) return true;
      return RefuseForWantOfLink(DataLinkType::mstp, claim.networkPortInstance, Adding());
    case NetworkType::secureConnect:
      if (dataLinkLayer_->ClaimSCDataLinkForNetworkPort(claim)) return true;
      return RefuseForWantOfLink(DataLinkType::sc, claim.networkPortInstance, Adding());
    case NetworkType::ipv4:
      return ClaimIpv4DataLinkForNewNetworkPortObject(claim);
    case NetworkType::ipv6:
      return dataLinkLayer_->ClaimIpv6DataLinkForNetworkPort(claim);
    default:
      return true;
  }
}

bool BACnetInterface::ClaimIpv4DataLinkForNewNetworkPortObject(NetworkPortClaim claim) {
  // Dereferenced without a check because the database has already accepted the port on this
  // device.
  BACnetDBDevice& device = *database_->GetDBDevice(claim.deviceInstance);
  // Without host information the claim is made with an empty address, and the link's subnet mask
  // is left as it is.
  const std::optional<Ipv4HostInfo> host = BACnetDataLinkLayer::ReadIpv4HostInfoFromNetworkPort(
      device, claim.networkPortInstance, callbacks_, /*logFailures=*/true);
  BACnetDataLinkIPv4* link =
      dataLinkLayer_->ClaimIpv4DataLinkForNetworkPort(claim, host ? Octets(host->address) : Octets());
  if (!link) return RefuseForWantOfLink(DataLinkType::ipv4, claim.networkPortInstance);
  if (host) link->SetLocalSubnetMask(host->subnetMask);
  SyncNetworkPortBbmdModeWithDataLink(device, *link);
  return true;
}

// A router's network numbers are writable (clause 12.56.11).
void BACnetInterface::ApplyRouterNetworkNumberWritability(uint32_t deviceInstance) {
  BACnetDBDevice* device = database_->GetDefaultDevice();
  // One physical port with no virtual router is not routing; two ports are, and so is one port
  // with the virtual router enabled.
  const bool isRouter =
      networkLayer_->GetPhysicalRouter().GetPorts().size() > 1 || networkLayer_->IsVirtualRouterEnabled();
  // Only the default device is treated as the router, so ports added to other devices keep their
  // writability.
  if (!isRouter || !device || device->GetDeviceInstance() != deviceInstance) return;

  if (device->GetStates<BACnetStackNetworkPortBase>().empty()) {
    Log().Notice("Router Network_Number writability deferred: no Network Port object on device=[%u] yet",
                 deviceInstance);
  } else if (!device->SetPropertyByObjectTypeWritable(ObjectType::networkPort, PropertyId::networkNumber, true)) {
    // The setting for the object type comes first, then the existing objects. Failures are logged
    // and do not undo the port that was added.
    Log().Error("failed to make the Network Port networkNumber property writable for router device=[%u]",
                deviceInstance);
  } else if (!device->MakeNetworkNumbersWritable()) {
    Log().Error("failed to make networkNumber writable on every Network Port object of router device=[%u]",
                deviceInstance);
  }
}

bool BACnetInterface::ActivateNetworkPortPendingChanges(uint32_t deviceInstance, uint32_t port) {
  BACnetDBDevice* device = database_->GetDBDevice(deviceInstance);
  if (!device) return Log().Error("deviceInstance=[%u] does not exist", deviceInstance);
  // The default port value skips this lookup and is passed on unchanged to the check and the
  // activation.
  if (port != BACNET_NETWORK_PORT_DEFAULT && !device->FindState<BACnetStackNetworkPortBase>(port)) {
    return Log().Error("Network Port object=[%u] does not exist on deviceInstance=[%u]", port, deviceInstance);
  }
  constexpr auto kActivate = ReinitializedStateOfDevice::activateChanges;
  bool isAdmissible = false;
  // The check runs in full before anything is applied, so an inadmissible value leaves the port
  // unchanged. TryAllocate reports only whether memory sufficed; the verdict itself comes back
  // through the captured flag.
  if (!TryAllocate([&] { isAdmissible = CanApplyPendingNetworkPortChanges(*device, kActivate, callbacks_, port); })) {
    return Log().Error("Out of memory checking the pending Network Port changes; nothing was activated");
  }
  if (!isAdmissible) return Log().Error("a pending Network Port value is not admissible; nothing was activated");
  bool isApplied = false;
  if (!TryAllocate([&] { isApplied = ApplyNetworkPortChanges(*device, kActivate, callbacks_, port); })) {
    return Log().Error("Out of memory activating the pending Network Port changes");
  }
  if (!isApplied) {
    return Log().Error("the pending Network Port changes were refused at activation; nothing was activated");
  }
  return true;
}

bool BACnetInterface::SetNetworkPortCommandInProgress(uint32_t deviceInstance, uint32_t port,
                                                      NetworkPortCommand command) {
  BACnetDBDevice* device = database_->GetDBDevice(deviceInstance);
  // A missing device and a missing port both end as a null state and share one error line.
  BACnetStackNetworkPortBase* state = device ? device->FindState<BACnetStackNetworkPortBase>(port) : nullptr;
  if (!state) {
    return Log().Error("Network Port object=[%u] does not exist on deviceInstance=[%u]", port, deviceInstance);
  }
  state->SetCommandInProgress(command);
  return true;
}

void BACnetInterface::RenumberVirtualNetworkPorts(uint16_t oldNetwork, uint16_t newNetwork) {
  for (BACnetDBDevice& device : database_->GetDevices()) {
    for (auto [object, port] : device.GetStates<BACnetStackNetworkPortBase>()) {
      // Renumbering from 100 to 200 changes virtual ports numbered 100 on every device; a port
      // that is not virtual keeps 100.
      if (port.IsVirtual() && port.GetNetworkNumber() == oldNetwork) port.SetNetworkNumber(newNetwork);
    }
  }
}

}  // namespace QVRBACnetStack
