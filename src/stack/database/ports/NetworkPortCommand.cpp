// The Command property of a Network Port (clause 12.56.14).

#include "stack/database/BACnetDBDevice.h"
#include "stack/database/DeviceTables.h"
#include "stack/database/ports/NetworkPortActivation.h"
#include "stack/database/ports/NetworkPortProperties.h"
#include "stack/database/ports/NetworkPortServices.h"
#include "stack/datalink/ipv6/BACnetDataLinkIPv6.h"
#include "stack/host/BACnetStackCallbacks.h"
#include "stack/logic/HostProperties.h"
#include "stack/objects/ports/BACnetStackNetworkPortIpv4.h"
#include "stack/objects/ports/BACnetStackNetworkPortIpv6.h"
#include "stack/objects/ports/BACnetStackNetworkPortMSTP.h"
#include "stack/objects/ports/BACnetStackNetworkPortSC.h"

namespace QVRBACnetStack {
namespace {

using Port = BACnetStackNetworkPortBase;
using MstpPort = BACnetStackNetworkPortMSTP;
using SCPort = BACnetStackNetworkPortSC;
using enum NetworkPortCommand;

// The range that the standard leaves to vendors for this enumeration.
constexpr NetworkPortCommand kFirstProprietaryCommand{128};
constexpr NetworkPortCommand kLastProprietaryCommand{255};

// The mode is kept by two unrelated port classes, so both are tried. A port of another type fails
// both casts and counts as no foreign device.
bool IsForeignDevice(const Port& port) {
  if (const auto* ipv4Port = dynamic_cast<const BACnetStackNetworkPortIpv4*>(&port)) {
    return ipv4Port->GetBacnetIpMode() == IPMode::foreign;
  }
  const auto* ipv6Port = dynamic_cast<const BACnetStackNetworkPortIpv6*>(&port);
  return ipv6Port && ipv6Port->GetBacnetIpv6Mode() == IPMode::foreign;
}

// Whether the command means anything to such a port, supported or not.
bool Applies(NetworkPortCommand command, const Port& port) {
  const NetworkType type = port.GetNetworkType();
  switch (command) {
    case idle:
      // Idle is what the property shows when no command is running, so writing it is refused as
      // out of range.
      return false;
    case renewFdRegistration:
      return IsForeignDevice(port);
    case renewDhcp:
      return type == NetworkType::ipv4 || type == NetworkType::ipv6;
    case restartSubordinateDiscovery:
      return type == NetworkType::mstp;
    case disconnect:
      return type == NetworkType::ptp;
    default:
      // Covers the remaining standard commands, with validateChanges as the highest, and the
      // vendor range. 100 lies between the two and doesn't apply, while 200 does.
      return command <= validateChanges || (command >= kFirstProprietaryCommand && command <= kLastProprietaryCommand);
  }
}

bool IsAllowedOutOfService(NetworkPortCommand command) {
  return command == discardChanges || command == disconnect || command == restartPort;
}

PropertyResult NotSupported(const PropertyWrite& write) {
  return write.Refuse(ErrorCode::optionalFunctionalityNotSupported);
}

}  // namespace

// Calls the callback without testing it, so a caller has to make sure first that the host has one.
// DiscardChanges and GenerateCsrFile both do.
static PropertyResult AskHost(const ObjectContext& context, NetworkPortCommand command, const PropertyWrite& write) {
  ErrorCode code = ErrorCode::success;
  if (context.callbacks.CallbackNetworkPortCommand(context.GetDeviceInstance(), context.GetInstance(), command, code)) {
    return PropertyResult::served;
  }
  return SetErrorFromHostErrorCode(write.error, code);
}

// The host goes first: it may hold changes of its own, such as certificate files.
static PropertyResult DiscardChanges(const ObjectContext& context, Port& port, const PropertyWrite& write) {
  // When the host refuses, the stack keeps its pending values too, so both sides still hold the
  // same changes. Without a callback the stack discards just its own.
  if (context.callbacks.CallbackNetworkPortCommand && AskHost(context, discardChanges, write).IsFailed()) {
    return PropertyResult::failed;
  }
  port.DiscardPendingChanges();
  return PropertyResult::served;
}

// Applies has already established that the port is a foreign device, but it lets IPv4 ports
// through as well. The data link looked up here is the IPv6 one, and a port without it gets the
// not-supported answer.
static PropertyResult RenewFdRegistration(const ObjectContext& context, const Port& port, const PropertyWrite& write) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDBDevice::SetNetworkPortProperty">;
  BACnetDataLinkIPv6* link = GetIpv6DataLinkForNetworkPort(context.device, context.GetInstance());
  if (!link) return NotSupported(write);
  // With changes pending, the registration would be renewed with settings that are about to be
  // replaced. The peer has to activate or discard them first.
  if (port.HasPendingChanges()) return write.Refuse(ErrorCode::invalidValueInThisState);
  if (!link->IsForeignDeviceBbmdSet()) return write.Refuse(ErrorCode::notEnabled);
  // The command is served whether or not the request went out, because repeating it is the data
  // link's task.
  if (!link->RenewForeignDeviceRegistration()) {
    Here().Error("RENEW_FD_REGISTRATION: the registration was not sent now; the data link asks again");
  }
  return PropertyResult::served;
}

// The checks run from lasting to passing causes: a port that can't be a proxy, one where the proxy
// is switched off, and one that has changes pending. The peer thus learns of the most basic
// obstacle.
static PropertyResult RestartSubordinateDiscovery(Port& port, const PropertyWrite& write) {
  auto* mstpPort = dynamic_cast<MstpPort*>(&port);
  if (!mstpPort || !mstpPort->IsSubordinateProxyCapable()) return NotSupported(write);
  if (!mstpPort->IsSubordinateProxyEnabled()) return write.Refuse(ErrorCode::notEnabled);
  if (port.HasPendingChanges()) return write.Refuse(ErrorCode::invalidValueInThisState);
  mstpPort->RequestDiscoveryRestart();
  return PropertyResult::served;
}

static PropertyResult RestartDeviceDiscovery(BACnetDBDevice& device, Port& port, const PropertyWrite& write) {
  if (!device.IsDeviceAddressProxyEnabled()) return NotSupported(write);
  auto* scPort = dynamic_cast<SCPort*>(&port);
  auto* mstpPort = dynamic_cast<MstpPort*>(&port);
  // Two kinds of proxying can make this command meaningful, and one is enough. An MS/TP port may
  // stand in for its subordinates while its device address proxy is off.
  const bool proxiesSubordinates = mstpPort && mstpPort->IsSubordinateProxyEnabled();
  BACnetStackDeviceAddressProxyTable& table = device.GetTables().addressProxy;
  // For a BACnet/SC port the enable flag suffices. Other ports also need the proxy table to have
  // their network enabled.
  const bool proxiesDevices =
      port.GetDeviceAddressProxy().enable && (scPort || table.IsProxyEnabledForNetwork(port.GetNetworkNumber()));
  if (!proxiesSubordinates && !proxiesDevices) return write.Refuse(ErrorCode::notEnabled);
  if (port.HasPendingChanges()) return write.Refuse(ErrorCode::invalidValueInThisState);

  if (proxiesSubordinates) mstpPort->RequestDiscoveryRestart();
  if (scPort) scPort->MarkRestartDeviceDiscoveryPending();
  // Runs for either kind of proxying, so what was known of this network is dropped and the new
  // discovery fills the table again.
  table.ClearNetwork(port.GetNetworkNumber());
  return PropertyResult::served;
}

// The host does the work, so its callback is a condition here and not an option as it is for
// discarding. Its refusal becomes the answer to the write.
static PropertyResult GenerateCsrFile(const ObjectContext& context, const Port& port, const PropertyWrite& write) {
  if (port.GetNetworkType() != NetworkType::secureConnect || !context.callbacks.CallbackNetworkPortCommand) {
    return NotSupported(write);
  }
  if (port.HasPendingChanges()) return write.Refuse(ErrorCode::invalidValueInThisState);
  return AskHost(context, generateCsrFile, write);
}

// The data link restarts in its next loop, after this write has been answered.
static PropertyResult RestartPort(Port& port, const PropertyWrite& write) {
  auto* scPort = dynamic_cast<SCPort*>(&port);
  if (!scPort) return NotSupported(write);
  // A restart doesn't activate anything, so pending changes have to be dealt with before it.
  if (port.HasPendingChanges()) return write.Refuse(ErrorCode::invalidValueInThisState);
  scPort->MarkRestartPortPending();
  return PropertyResult::served;
}

PropertyResult RunNetworkPortCommand(const ObjectContext& context, Port& port, const PropertyWrite& write) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDBDevice::SetNetworkPortProperty">;
  const auto* value = write.value.GetAs<BACnetPrimitiveENUM>();
  if (!value) {
    return Error({write.error, Here()}, ErrorClass::property, ErrorCode::invalidDataType,
                 "unable to extract the network port command");
  }
  const NetworkPortCommand command{value->GetValue()};
  // A command that means nothing to the port, or that is barred while it is out of service, is out
  // of range. One that applies but has no handler passes this test and is answered as not
  // supported below: renewDhcp on an IPv4 port takes that way, while on an MS/TP port it stops
  // here.
  if (!Applies(command, port) || (!IsAllowedOutOfService(command) && context.IsOutOfService())) {
    return write.Refuse(ErrorCode::valueOutOfRange);
  }

  switch (command) {
    case discardChanges:
      return DiscardChanges(context, port, write);
    case renewFdRegistration:
      return RenewFdRegistration(context, port, write);
    case validateChanges:
      return ValidateNetworkPortChanges(context, port, write.error);
    case restartSubordinateDiscovery:
      return RestartSubordinateDiscovery(port, write);
    case restartDeviceDiscovery:
      return RestartDeviceDiscovery(context.device, port, write);
    case generateCsrFile:
      return GenerateCsrFile(context, port, write);
    case restartPort:
      return RestartPort(port, write);
    default:
      // Vendor commands end here as well, without being offered to the host.
      return NotSupported(write);
  }
}

}  // namespace QVRBACnetStack
