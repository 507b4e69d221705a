/*
 * Adds a Network Port object to a device in two steps, first the object and then the properties of
 * its network type, and answers two questions about the ports of all the devices. The arguments
 * are checked before the device is looked up, so a bad one changes nothing. If the second step
 * fails, the first is undone with a note that was taken before it.
 */
#include <algorithm>

#include "stack/database/BACnetDatabase.h"
#include "stack/database/InstanceCheck.h"
#include "stack/network/Addressing.h"

namespace QVRBACnetStack {
namespace {

using PortEnabler = bool (BACnetDBDevice::*)(uint32_t instance, const NetworkPortParameters& parameters);

}  // namespace

// Checks what does not depend on the network type. The protocol level is not looked at here; it
// appears only in the log line of EnablePort.
static bool CheckParameters(const NetworkPortParameters& parameters, const LogSite& site = {}) {
  if (parameters.networkNumber == kGlobalBroadcastNetwork) {
    return site.Error("invalid networkNumber, 65535 is the BACnet broadcast value and is reserved");
  }
  // The comparison goes by the order of the enumerators, so it catches a number that was cast to
  // the enum. An enumerator placed after configured would be refused here.
  if (parameters.networkNumberQuality > NetworkNumberQuality::configured) {
    return site.Error("invalid networkNumberQuality=[%u]", static_cast<unsigned>(parameters.networkNumberQuality));
  }
  // The bound itself is allowed: 4194303 stands for no port and passes, while 4194304 is refused.
  // Whether the named port exists is not checked.
  if (parameters.referencePort > BACnetObjectIdentifier::kNoInstance) {
    return site.Error("invalid referencePort=[%u]: not a Network Port instance number or 4194303",
                      parameters.referencePort);
  }
  return true;
}

namespace {

// Null, and a log line, for a network type of which there can be no port.
PortEnabler FindEnabler(NetworkType type, const LogSite& site) {
  // There is no default label. A number that matches no enumerator leaves the switch and is logged
  // as unknown below it.
  switch (type) {
    case NetworkType::ethernet:
      return &BACnetDBDevice::EnableNetworkPortEthernetProperties;
    case NetworkType::mstp:
      return &BACnetDBDevice::EnableNetworkPortMSTPProperties;
    case NetworkType::ipv4:
      return &BACnetDBDevice::EnableNetworkPortIPv4Properties;
    case NetworkType::virtual_:
      return &BACnetDBDevice::EnableNetworkPortVirtualProperties;
    case NetworkType::ipv6:
      return &BACnetDBDevice::EnableNetworkPortIPv6Properties;
    case NetworkType::secureConnect:
      return &BACnetDBDevice::EnableNetworkPortSecureConnectProperties;
    case NetworkType::arcnet:
    case NetworkType::ptp:
    case NetworkType::lontalk:
    case NetworkType::zigbee:
    case NetworkType::serial:
      // These types are known but have no enabler, so the caller gets the same null as for an
      // unknown number, with a different log line.
      site.Error("PANIC - Not yet implemented");
      return nullptr;
  }
  site.Error("unknown network type=[%u]", static_cast<unsigned>(type));
  return nullptr;
}

bool EnablePort(BACnetDBDevice& device, uint32_t instance, NetworkType type, const NetworkPortParameters& parameters,
                const LogSite& site = {}) {
  const PortEnabler enable = FindEnabler(type, site);
  if (!enable) return false;
  // The enabler is a member function pointer and works by instance number, which is why the object
  // is added to the device before this call.
  if ((device.*enable)(instance, parameters)) return true;
  return site.Error(
      "failed to enable the network port properties for networkType=[%u], protocolLevel=[%u], networkNumber=[%u], "
      "networkNumberQuality=[%u], referencePort=[%u]",
      static_cast<unsigned>(type), static_cast<unsigned>(parameters.protocolLevel), parameters.networkNumber,
      static_cast<unsigned>(parameters.networkNumberQuality), parameters.referencePort);
}

}  // namespace

bool BACnetDatabase::AddNetworkPortObject(uint32_t deviceInstance, uint32_t instance, NetworkType type,
                                          const NetworkPortParameters& parameters) {
  if (!CheckInstance(instance) || !CheckParameters(parameters)) return false;
  BACnetDBDevice* device = GetDBDevice(deviceInstance);
  if (!device) return Log().Error("device does not exist");

  const BACnetObjectIdentifier port(ObjectType::networkPort, instance);
  // The note must come before AddObject, while the device is still in the state to which TakeBack
  // returns it.
  const BACnetDBDevice::ObjectAddition addition = device->NoteAddition(port);
  if (!device->AddObject(port)) return Log().Error("failed to add network port object with instance=[%u]", instance);
  if (EnablePort(*device, instance, type, parameters)) return true;
  // Without this step a port whose properties could not be enabled would stay in the device
  // although the caller was told false.
  device->TakeBack(addition);
  return false;
}

bool BACnetDatabase::IsAnySCNetworkPortOutOfService() const {
  return std::ranges::any_of(devices_, &BACnetDBDevice::IsAnySCNetworkPortOutOfService);
}

bool BACnetDatabase::IsAnySubordinateProxyEnabled() const {
  return std::ranges::any_of(devices_, &BACnetDBDevice::IsAnySubordinateProxyEnabled);
}

}  // namespace QVRBACnetStack
