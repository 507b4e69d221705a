/*
 * Puts the pending values of a device's Network Ports in force, or judges them without applying
 * them. An activation selects the ports, checks their network numbers again, hands the values to
 * the host, and only then clears them and updates the BBMD settings, the network numbers and the
 * BACnet/SC ports. The host comes before the stack's own state, so its refusal leaves the pending
 * values in place. Validation uses the same checks as the test before an activation, then asks the
 * host, and stores the verdict in the port.
 */
#include "stack/database/ports/NetworkPortActivation.h"

#include "stack/database/BACnetDBDevice.h"
#include "stack/database/DeviceTables.h"
#include "stack/database/ports/AddressProxySettings.h"
#include "stack/database/ports/BbmdActivation.h"
#include "stack/database/ports/HostHandOver.h"
#include "stack/database/ports/NetworkRenumbering.h"
#include "stack/host/BACnetStackCallbacks.h"
#include "stack/objects/ports/BACnetStackNetworkPortIpv6.h"
#include "stack/objects/ports/BACnetStackNetworkPortSC.h"

namespace QVRBACnetStack {
namespace {

using Port = BACnetStackNetworkPortBase;

// None for a state that activates nothing.
std::vector<SelectedPort> SelectPorts(const BACnetDBDevice& device, ReinitializedStateOfDevice state,
                                      uint32_t selector) {
  // The result is also empty when no port has the selected instance. The entries refer to the port
  // states themselves, so changes made through them reach the device.
  std::vector<SelectedPort> ports;
  if (state != ReinitializedStateOfDevice::warmstart && state != ReinitializedStateOfDevice::activateChanges) {
    return ports;
  }
  for (const auto [object, port] : device.GetStates<Port>()) {
    if (selector == kEveryNetworkPort || selector == object.GetInstance())
      ports.push_back({object.GetInstance(), port});
  }
  return ports;
}

// Local time; unspecified when the host has no clock, or one that is far off.
BACnetDateTime GetCurrentDateTime(BACnetDBDevice& device, const BACnetStackCallbacks& callbacks) {
  BACnetDateTime now;
  // The callback is tested first, so the clock isn't read when the host supplies none. A time that
  // DateTimeFromTimeT can't convert ends up unspecified too.
  if (!callbacks.CallbackGetSystemTime ||
      !now.DateTimeFromTimeT(static_cast<int64_t>(callbacks.Now()), device.GetUtcOffset(callbacks))) {
    now.SetUnspecified();
  }
  return now;
}

// The property that stands in the way of an activation, if any does.
std::optional<PropertyId> CheckPendingNetworkPortChanges(BACnetDBDevice& device, const BACnetStackCallbacks& callbacks,
                                                         SelectedPorts ports) {
  // Network numbers are judged for the selected ports together, whereas callbacks are looked up
  // port by port. The first obstacle found is the one reported.
  if (!NetworkRenumbering(device, ports).IsAdmissible(callbacks)) return PropertyId::networkNumber;
  for (const SelectedPort& port : ports) {
    if (const auto property = HostHandOver::FindPropertyWithoutCallback(port.state.GetPending(), callbacks)) {
      return property;
    }
  }
  return std::nullopt;
}

// The host has them now. What remains pending is the network number, and what goes to a data link.
void ForgetHandedOverValues(Port& port) {
  PendingPortValues& pending = port.GetPending();
  // The multicast address is also kept in the IPv6 port, so it is copied there before the map is
  // cleared. Clearing octetStrings first would leave the iterator dangling.
  const auto group = pending.octetStrings.find(PropertyId::bacnetIpv6MulticastAddress);
  auto* ipv6Port = dynamic_cast<BACnetStackNetworkPortIpv6*>(&port);
  if (ipv6Port && group != pending.octetStrings.end()) ipv6Port->SetBacnetIpv6MulticastAddress(group->second);

  // A kind of value that the host takes over has to be cleared here, or it would still count as
  // pending after the activation.
  pending.unsignedValues.clear();
  pending.hostNPorts.clear();
  pending.macAddress.clear();
  pending.booleans.clear();
  pending.octetStrings.clear();
  pending.reals.clear();
  pending.arrayElements.clear();
}

}  // namespace

// Checks and the hand-over, which can fail, come before any change to the ports. After the
// hand-over nothing in this function returns false, so the stack doesn't stop halfway with values
// that the host already has.
static bool ApplyPendingNetworkPortChanges(BACnetDBDevice& device, const BACnetStackCallbacks& callbacks,
                                           SelectedPorts ports) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDBDevice::ApplyPendingNetworkPortChanges">;
  const NetworkRenumbering renumbering(device, ports);
  if (!renumbering.IsAdmissible(callbacks)) {
    return Here().Error(
        "the stack's re-check refused the pending network number changes at activation; the host was not asked");
  }
  if (!HostHandOver(device, callbacks, ports).Run()) return false;

  for (const SelectedPort& port : ports) ForgetHandedOverValues(port.state);
  ActivatePendingBbmdAcceptFdRegistrations(device, ports);
  ActivatePendingBbmdBroadcastDistributionTable(device, ports);
  ActivatePendingIpv6BbmdConfiguration(device, callbacks, ports);
  // The network number was left out of the clearing above because it takes effect here, once the
  // host has accepted the other values.
  renumbering.Commit();
  return true;
}

namespace {

// New certificates need new connections, so they restart the port.
bool ActivateSecureConnectPorts(BACnetDBDevice& device, const BACnetStackCallbacks& callbacks, SelectedPorts ports) {
  for (const SelectedPort& selected : ports) {
    auto* port = dynamic_cast<BACnetStackNetworkPortSC*>(&selected.state);
    if (!port || !port->GetChangesPending()) continue;
    // Asked before the activation, because activating turns the pending settings into the active
    // ones and may leave no difference to detect.
    const bool certificatesChanged = port->HasCertificateConfigurationChanged();
    // The loop ends at the first port that fails. Ports before it stay activated, and those after
    // it are not tried.
    if (!port->ActivatePendingChanges(GetCurrentDateTime(device, callbacks))) return false;
    if (certificatesChanged) port->MarkRestartPortPending();
  }
  return true;
}

// The default error serves the stack's own objections, which name just a property. The host's
// callback may replace both members.
struct Objection {
  ErrorAnswer error{ErrorClass::property, ErrorCode::invalidConfigurationData};
  std::optional<PropertyId> property;
};

// The stack's own, or else the host's.
std::optional<Objection> FindObjection(const ObjectContext& context, Port& port) {
  const SelectedPort selected[] = {{context.GetInstance(), port}};
  // The host is asked only when the stack has no objection of its own. A host without the callback
  // counts as agreeing.
  Objection objection{.property = CheckPendingNetworkPortChanges(context.device, context.callbacks, selected)};
  if (objection.property) return objection;

  const auto& validate = context.callbacks.CallbackValidateNetworkPortChanges;
  if (!validate || validate(context.GetDeviceInstance(), context.GetInstance(), objection.property, objection.error)) {
    return std::nullopt;
  }
  return objection;
}

}  // namespace

bool CanApplyPendingNetworkPortChanges(BACnetDBDevice& device, ReinitializedStateOfDevice state,
                                       const BACnetStackCallbacks& callbacks, uint32_t port) {
  return !CheckPendingNetworkPortChanges(device, callbacks, SelectPorts(device, state, port));
}

bool ApplyNetworkPortChanges(BACnetDBDevice& device, ReinitializedStateOfDevice state,
                             const BACnetStackCallbacks& callbacks, uint32_t port) {
  const std::vector<SelectedPort> ports = SelectPorts(device, state, port);
  if (!ApplyPendingNetworkPortChanges(device, callbacks, ports)) return false;

  // The result is kept and not returned at once. By now the other values are in force, so the
  // proxy networks and the activation count have to follow even if a BACnet/SC port failed.
  const bool activated = ActivateSecureConnectPorts(device, callbacks, ports);
  // Has to come after the renumbering, which may have changed the network numbers of the ports.
  UpdateDeviceAddressProxyNetworks(device);
  ++device.GetTables().networkPortActivations;
  return activated;
}

PropertyResult ValidateNetworkPortChanges(const ObjectContext& context, Port& port, BACnetStackErrorContainer& error) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDBDevice::ValidateNetworkPortChanges">;
  // Only the host can judge a certificate.
  if (port.GetNetworkType() == NetworkType::secureConnect && !context.callbacks.CallbackValidateNetworkPortChanges) {
    return Error(error, ErrorClass::property, ErrorCode::optionalFunctionalityNotSupported);
  }
  // Without an objection the verdict gets nothing but its timestamp. It replaces the result of the
  // previous validation either way.
  BACnetHealth verdict;
  verdict.SetTimestamp(GetCurrentDateTime(context.device, context.callbacks));
  if (const std::optional<Objection> objection = FindObjection(context, port)) {
    if (!verdict.SetResult(objection->error.errorClass, objection->error.errorCode)) {
      Here().Error("Failed to set BACnetHealth result");
    }
    if (objection->property) verdict.SetProperty(*objection->property);
  }
  port.SetCommandValidationResult(verdict);
  return PropertyResult::served;
}

void MarkSCCertificateFileChanged(BACnetDBDevice& device, uint32_t fileInstance) {
  // Each BACnet/SC port is told of the file, and compares the instance with its own certificate
  // files.
  for (const auto [object, port] : device.GetStates<BACnetStackNetworkPortSC>()) {
    port.MarkCertificateFileChanged(fileInstance);
  }
}

}  // namespace QVRBACnetStack
