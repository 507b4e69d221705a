#include "stack/database/ports/NetworkPortServices.h"

#include <algorithm>

#include "stack/api/BACnetInterface.h"
#include "stack/database/BACnetDBDevice.h"
#include "stack/datalink/BACnetDataLinkLayer.h"
#include "stack/datalink/ipv6/BACnetDataLinkIPv6.h"
#include "stack/encoding/Allocation.h"
#include "stack/encoding/primitives/Primitives.h"
#include "stack/host/BACnetStackCallbacks.h"
#include "stack/logic/BACnetBusinessLogic.h"
#include "stack/network/BACnetNetworkParameters.h"
#include "stack/objects/ports/BACnetStackNetworkPortIpv4.h"
#include "stack/objects/ports/BACnetStackNetworkPortIpv6.h"
#include "stack/objects/ports/BACnetStackNetworkPortMSTP.h"

namespace QVRBACnetStack {
namespace {

using Port = BACnetStackNetworkPortBase;
using Ipv4Port = BACnetStackNetworkPortIpv4;
using MstpPort = BACnetStackNetworkPortMSTP;

BACnetObjectIdentifier ObjectOf(uint32_t port) { return {ObjectType::networkPort, port}; }

std::optional<NetworkType> NetworkTypeOf(DataLinkType link) {
  switch (link) {
    case DataLinkType::ipv4:
      return NetworkType::ipv4;
    case DataLinkType::mstp:
      return NetworkType::mstp;
    case DataLinkType::sc:
      return NetworkType::secureConnect;
    case DataLinkType::ipv6:
      return NetworkType::ipv6;
  }
  return std::nullopt;
}

// Fills `address` with an IP address of the length that fits, and a UDP port.
bool ReadActiveAddress(const ObjectContext& context, PropertyId ipProperty, PropertyId udpProperty,
                       MutableOctets address) {
  const NetworkPortActiveValuesGuard activeValues(context.device);
  BACnetAbstractSyntaxType value;
  BACnetStackErrorContainer error;
  if (!BACnetBusinessLogic::GetProperty(context.device, context.callbacks, context.object,
                                        {ipProperty, {}, value, error})) {
    return false;
  }
  const auto* ipAddress = value.GetAs<BACnetPrimitiveOctSTRING>();
  if (!ipAddress || ipAddress->GetLength() + sizeof(uint16_t) != address.size()) return false;

  uint32_t udpPort = 0;
  if (!BACnetBusinessLogic::GetPropertyUInt(context.callbacks, context.device, context.object, udpProperty, udpPort) ||
      udpPort > UINT16_MAX) {
    return false;
  }
  std::ranges::copy(ipAddress->GetValue(), address.begin());
  WriteBigEndian(address.last(sizeof(uint16_t)), udpPort);
  return true;
}

// The first BACnet/IP port that carries BACnet.
std::optional<StateEntry<Ipv4Port>> FindForeignDeviceNetworkPort(const BACnetDBDevice& device,
                                                                 std::optional<uint32_t> only) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDBDevice::FindForeignDeviceNetworkPort">;
  for (const auto [object, port] : device.GetStates<Port>()) {
    if (only && only != object.GetInstance()) continue;
    auto* ipv4Port = dynamic_cast<Ipv4Port*>(&port);
    if (!ipv4Port) {
      Here().Notice("NetworkPort object %u is not of ipv4 type", object.GetInstance());
    } else if (!port.IsBacnetApplication()) {
      Here().Notice("NetworkPort object %u is not protocolLevel bacnetApplication", object.GetInstance());
    } else {
      return StateEntry<Ipv4Port>{object, *ipv4Port};
    }
  }
  return std::nullopt;
}

void SetMode(BACnetDBDevice& device, const StateEntry<Ipv4Port>& port, IPMode mode, bool fdRenewalFailed) {
  port.state.SetBacnetIpMode(mode);
  SetNetworkPortReliability(device, port.object.GetInstance(), fdRenewalFailed);
}

// Making a property read-only enables it, so it is disabled last.
bool SetWritablePropertyPresent(BACnetDBDevice& device, BACnetObjectIdentifier object, PropertyId property,
                                bool present) {
  if (present) {
    return device.SetPropertyEnabled(object, property, true) && device.SetPropertyWritable(object, property, true);
  }
  return device.SetPropertyWritable(object, property, false) && device.SetPropertyEnabled(object, property, false);
}

}  // namespace

std::vector<uint32_t> GetNetworkPortInstances(const BACnetDBDevice& device) {
  std::vector<uint32_t> instances;
  for (const auto [object, port] : device.GetStates<Port>()) instances.push_back(object.GetInstance());
  return instances;
}

std::vector<uint32_t> GetSubordinateProxyPorts(const BACnetDBDevice& device) {
  std::vector<uint32_t> instances;
  for (const auto [object, port] : device.GetStates<MstpPort>()) {
    if (port.IsSubordinateProxyEnabled()) instances.push_back(object.GetInstance());
  }
  return instances;
}

std::optional<uint32_t> FindNetworkPortByNetworkNumber(const BACnetDBDevice& device, uint16_t network) {
  if (network == 0) return std::nullopt;
  for (const auto [object, port] : device.GetStates<Port>()) {
    if (!port.IsVirtual() && port.GetNetworkNumber() == network) return object.GetInstance();
  }
  return std::nullopt;
}

std::optional<uint32_t> FindOtherPortUsingNetworkNumber(const BACnetDBDevice& device, uint16_t network,
                                                        uint32_t excludedPort) {
  for (const auto [object, port] : device.GetStates<Port>()) {
    if (port.IsVirtual() || object.GetInstance() == excludedPort) continue;
    if (port.GetNetworkNumber() == network || port.GetEffectiveNetworkNumber() == network) return object.GetInstance();
  }
  return std::nullopt;
}

std::optional<uint32_t> GetNetworkPortObjectInstanceFromNetworkParameters(BACnetDBDevice& device,
                                                                          const BACnetNetworkParameters& parameters,
                                                                          const BACnetStackCallbacks& callbacks) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDBDevice::GetNetworkPortObjectInstanceFromNetworkParameters">;
  std::vector<uint32_t> ports;
  if (!device.GetObjectInstancesOfObjectType(ObjectType::networkPort, ports)) {
    Here().Error("Out of memory");
    return std::nullopt;
  }
  if (ports.empty()) {
    Here().Error("no network ports found");
    return std::nullopt;
  }
  if (ports.size() == 1) return ports.front();
  if (device.GetInterface() && std::ranges::count(ports, parameters.GetNetworkPortInstance()) != 0) {
    return parameters.GetNetworkPortInstance();
  }

  const std::optional<NetworkType> wanted = NetworkTypeOf(parameters.GetDataLinkType());
  for (const uint32_t port : ports) {
    uint32_t type = 0;
    if (!BACnetBusinessLogic::GetPropertyEnum(callbacks, device, ObjectOf(port), PropertyId::networkType, type)) {
      Here().Error("faild to get the networkType of NetworkPort %u", port);
      return std::nullopt;
    }
    if (NetworkType{type} == wanted) return port;
  }
  return std::nullopt;
}

BACnetDataLinkIPv6* GetIpv6DataLinkForNetworkPort(const BACnetDBDevice& device, uint32_t port) {
  if (!device.GetInterface()) return nullptr;
  BACnetDataLinkIPv6& link = device.GetInterface()->GetDataLinkLayer().GetIpv6DataLink();
  return link.GetClaim() == NetworkPortClaim{device.GetDeviceInstance(), port} ? &link : nullptr;
}

bool IsSCNetworkPortOutOfService(const BACnetDBDevice& device, uint32_t port) {
  // The stored value is nearly always FALSE, so it is looked at first.
  const BACnetAbstractSyntaxType* stored = device.GetStoredDBValue(ObjectOf(port), PropertyId::outOfService);
  const auto* flag = stored ? stored->GetAs<BACnetPrimitiveBOOL>() : nullptr;
  if (!flag || !flag->GetValue()) return false;

  const Port* state = device.FindState<Port>(port);
  return state && state->GetNetworkType() == NetworkType::secureConnect &&
         device.IsPropertyEnabled(ObjectOf(port), PropertyId::outOfService);
}

std::optional<std::array<uint8_t, 6>> GetNetworkPortMacAddress(BACnetDBDevice& device, uint32_t port,
                                                               const BACnetStackCallbacks& callbacks) {
  const Ipv4Port* state = device.FindState<Ipv4Port>(port);
  if (!state || !state->IsBacnetApplication()) return std::nullopt;
  std::array<uint8_t, 6> mac{};
  const ObjectContext context{device, callbacks, ObjectOf(port)};
  if (!ReadActiveAddress(context, PropertyId::ipAddress, PropertyId::bacnetIpUdpPort, mac)) return std::nullopt;
  return mac;
}

std::optional<std::array<uint8_t, 18>> GetIpv6NetworkPortOwnAddress(BACnetDBDevice& device, uint32_t port,
                                                                    const BACnetStackCallbacks& callbacks) {
  BACnetStackNetworkPortIpv6::Address address{};
  const ObjectContext context{device, callbacks, ObjectOf(port)};
  if (!ReadActiveAddress(context, PropertyId::ipv6Address, PropertyId::bacnetIpv6UdpPort, address)) return std::nullopt;
  if (BACnetStackNetworkPortIpv6::UdpPortOf(address) == 0) return std::nullopt;
  return address;
}

bool EnableNetworkPortBbmdMode(BACnetDBDevice& device, std::optional<uint32_t> port) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDBDevice::EnableNetworkPortBbmdMode">;
  const auto found = FindForeignDeviceNetworkPort(device, port);
  if (!found) return Here().Error("did not find a BACnet/IP network port object to set to BBMD mode");
  SetMode(device, *found, IPMode::bbmd, false);

  bool allEnabled = true;
  for (const PropertyId property : {PropertyId::bbmdBroadcastDistributionTable, PropertyId::bbmdAcceptFdRegistrations,
                                    PropertyId::bbmdForeignDeviceTable}) {
    if (device.SetPropertyEnabled(found->object, property, true)) continue;
    allEnabled = Here().Error("failed to enable property=[%u] on the BBMD's network port=[%u]",
                              static_cast<unsigned>(property), found->object.GetInstance());
  }
  return allEnabled;
}

bool EnableNetworkPortForeignDeviceProperties(BACnetDBDevice& device, std::optional<uint32_t> port) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDBDevice::EnableNetworkPortForeignDeviceProperties">;
  const auto found = FindForeignDeviceNetworkPort(device, port);
  if (!found) return Here().Error("did not find a valid network port object to enable the foreign device properties");
  SetMode(device, *found, IPMode::foreign, false);
  return true;
}

bool ResetNetworkPortForeignDeviceProperties(BACnetDBDevice& device, std::optional<uint32_t> port) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDBDevice::ResetNetworkPortForeignDeviceProperties">;
  const auto found = FindForeignDeviceNetworkPort(device, port);
  if (!found) return Here().Error("did not find a valid network port object to reset the foreign device properties");
  SetMode(device, *found, IPMode::normal, true);
  return true;
}

void SetNetworkPortReliability(BACnetDBDevice& device, uint32_t port, bool fdRenewalFailed) {
  Port* state = device.FindState<Port>(port);
  if (!state || state->IsFdRegistrationRenewalFailed() == fdRenewalFailed) return;
  state->SetFdRegistrationRenewalFailed(fdRenewalFailed);
  device.AddPendingReliabilityEvaluation(ObjectOf(port));
}

bool SetSubordinateProxyCapable(BACnetDBDevice& device, uint32_t port, bool capable) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDBDevice::SetSubordinateProxyCapable">;
  MstpPort* state = device.FindState<MstpPort>(port);
  if (!state) return false;
  if (!capable) {
    state->SetSubordinateProxyEnable(false);
    state->SetAutoSubordinateDiscovery(false);
  }
  state->SetProxyCapable(capable);

  bool allSet = device.SetPropertyEnabled(ObjectOf(port), PropertyId::subordinateAddressBinding, capable);
  for (const PropertyId property : {PropertyId::subordinateProxyEnable, PropertyId::manualSubordinateAddressBinding,
                                    PropertyId::autoSubordinateDiscovery}) {
    allSet &= SetWritablePropertyPresent(device, ObjectOf(port), property, capable);
  }
  return allSet || Here().Error("failed to %s the subordinate proxy properties of Network Port [%u]",
                                capable ? "enable" : "disable", port);
}

bool AssignPendingMstpMacAddress(BACnetDBDevice& device, uint32_t port, Octets mac,
                                 const BACnetStackCallbacks& callbacks) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDBDevice::AssignPendingMstpMacAddress">;
  if (mac.size() != 1) return false;
  if (!callbacks.CallbackSetPropertyOctetString || !callbacks.CallbackReinitializeDevice) {
    Here().Notice(
        "networkPort %u: the host cannot take an assigned MAC address (no CallbackSetPropertyOctetString or "
        "CallbackReinitializeDevice) - not changeable",
        port);
    return false;
  }
  MstpPort* state = device.FindState<MstpPort>(port);
  if (!state || !device.GetInterface()) return false;
  state->GetPending().macAddress.assign(mac.begin(), mac.end());
  return true;
}

}  // namespace QVRBACnetStack
