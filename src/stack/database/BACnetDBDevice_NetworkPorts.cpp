// Making a device's Network Ports, and what the tick asks of them all.

#include <algorithm>

#include "stack/database/BACnetDBDevice.h"
#include "stack/database/DeviceTables.h"
#include "stack/database/ports/NetworkPortServices.h"
#include "stack/encoding/Allocation.h"
#include "stack/host/BACnetStackCallbacks.h"
#include "stack/objects/BACnetStackObjectHelpers.h"
#include "stack/objects/ports/BACnetStackNetworkPortIpv4.h"
#include "stack/objects/ports/BACnetStackNetworkPortIpv6.h"
#include "stack/objects/ports/BACnetStackNetworkPortMSTP.h"
#include "stack/objects/ports/BACnetStackNetworkPortSC.h"
#include "stack/objects/ports/PortAnswers.h"

namespace QVRBACnetStack {
namespace {

using Port = BACnetStackNetworkPortBase;
using Properties = std::initializer_list<PropertyId>;
using enum PropertyId;

constexpr uint8_t kEndOfSignature = 0xFF;

// The steps of giving a Network Port object its optional properties and its state. Each logs why it fails. The state
// comes last, so a port that fails part-way has none.
class NewPort {
 public:
  // `className` names the port in the refusals of its parameters, `stateName` the state that could not be made.
  NewPort(BACnetDBDevice& device, uint32_t instance, const NetworkPortParameters& parameters, const char* className,
          const char* stateName, const LogSite& site = {})
      : device_(device),
        object_(ObjectType::networkPort, instance),
        parameters_(parameters),
        className_(className),
        stateName_(stateName),
        site_(site) {}

  bool Exists() const { return device_.FindState(object_) != nullptr; }
  bool IsApplication() const { return parameters_.protocolLevel == ProtocolLevel::bacnetApplication; }

  bool CheckNetworkNumber() const {
    if (parameters_.networkNumber > Port::kMaxNetworkNumber) {
      return site_.Error("invalid networkNumber supplied for %s", className_);
    }
    return parameters_.networkNumberQuality <= NetworkNumberQuality::configured ||
           site_.Error("invalid networkNumberQuality supplied for %s", className_);
  }

  bool CheckReferencePort() const {
    if (parameters_.protocolLevel != ProtocolLevel::physical || !HasReferencePort()) return true;
    return site_.Error(
        "invalid referencePort supplied for %s - Reference_Port must be 4194303 when Protocol_Level is PHYSICAL",
        className_);
  }

  bool CheckLevel(bool supported = true) const {
    if (parameters_.protocolLevel > ProtocolLevel::nonBacnetApplication) {
      return site_.Error("unknown protocol level=[%u]", static_cast<unsigned>(parameters_.protocolLevel));
    }
    return supported || site_.Error("PANIC - Not yet implemented");
  }

  // What every type has, and what every type has at the level bacnet-application.
  bool EnableCommon() const {
    const bool isLowerLevel = parameters_.protocolLevel <= ProtocolLevel::protocol;
    if ((isLowerLevel || HasReferencePort()) && !Enable({referencePort})) return false;
    if (!EnableWritable({command}) || !Enable({commandValidationResult, macAddress})) return false;
    return !IsApplication() || Enable({networkNumber, networkNumberQuality, apduLength});
  }

  bool Enable(Properties properties) const {
    for (const PropertyId property : properties) {
      if (!device_.SetPropertyEnabled(object_, property, true)) {
        return site_.Error("failed to enable the %s property", NameOf(property).c_str());
      }
    }
    return true;
  }

  bool EnableWritable(Properties properties) const {
    return Enable(properties) && MakeWritable(properties, "failed to make the %s property writable");
  }

  // The configuration of a BACnet/SC port, whose refusal names each property alone.
  bool EnableWritableConfiguration(Properties properties) const {
    return Enable(properties) && MakeWritable(properties, "failed to make %s writable");
  }

  bool StoreInService() const {
    auto primitive = TryMake<BACnetPrimitiveBOOL>(false);
    auto value = primitive ? BACnetStackObjectHelpers::MakeStoredValue(std::move(primitive)) : nullptr;
    return (value && device_.AddValueToStoreInDB(object_, outOfService, std::move(value))) ||
           site_.Error("failed to initialize the out of service property storage");
  }

  template <class State, class... Type>
  bool AddState(Type... type) const {
    return device_.AddObjectWithState<State>({object_.GetInstance(), site_}, type..., parameters_) != nullptr ||
           site_.Error("not enough memory to create %s", stateName_);
  }

 private:
  [[gnu::format(printf, 3, 0)]] bool MakeWritable(Properties properties, const char* refusal) const {
    for (const PropertyId property : properties) {
      if (!device_.SetPropertyWritable(object_, property, true)) return site_.Error(refusal, NameOf(property).c_str());
    }
    return true;
  }

  bool HasReferencePort() const { return parameters_.referencePort != BACnetObjectIdentifier::kNoInstance; }

  BACnetDBDevice& device_;
  BACnetObjectIdentifier object_;
  const NetworkPortParameters& parameters_;
  const char* className_;
  const char* stateName_;
  LogSite site_;
};

void AppendBigEndian(std::vector<uint8_t>& octets, uint32_t value, size_t length) {
  octets.resize(octets.size() + length);
  WriteBigEndian(MutableOctets(octets).last(length), value);
}

// A copy of a port's entries; false when memory cannot hold the list or an entry's MAC address.
bool CopyRoutingTable(const std::vector<BACnetRouterEntry>& entries, std::vector<BACnetRouterEntry>& copy) {
  return TryAllocate([&] { copy = entries; }) &&
         std::ranges::equal(copy, entries, {}, &BACnetRouterEntry::IsValid, &BACnetRouterEntry::IsValid);
}

}  // namespace

bool BACnetDBDevice::EnableNetworkPortEthernetProperties(uint32_t instance, const NetworkPortParameters& parameters) {
  const NewPort port(*this, instance, parameters, "BACnetStackNetworkPortBase (ethernet)",
                     "BACnetStackNetworkPortBase");
  if (port.Exists()) return true;
  return port.CheckNetworkNumber() && port.CheckReferencePort() &&
         port.CheckLevel(parameters.protocolLevel == ProtocolLevel::physical) && port.EnableCommon() &&
         port.Enable({linkSpeed}) && port.AddState<Port>(NetworkType::ethernet);
}

bool BACnetDBDevice::EnableNetworkPortVirtualProperties(uint32_t instance, const NetworkPortParameters& parameters) {
  const NewPort port(*this, instance, parameters, "BACnetStackNetworkPortBase (virtual)", "BACnetStackNetworkPortBase");
  if (port.Exists()) return true;
  return port.CheckNetworkNumber() && port.CheckReferencePort() && port.CheckLevel() && port.EnableCommon() &&
         port.AddState<Port>(NetworkType::virtual_);
}

bool BACnetDBDevice::EnableNetworkPortMSTPProperties(uint32_t instance, const NetworkPortParameters& parameters) {
  const NewPort port(*this, instance, parameters, "BACnetStackNetworkPortBase (mstp)", "BACnetStackNetworkPortBase");
  if (port.Exists()) return true;
  if (!port.CheckNetworkNumber() || !port.CheckLevel(port.IsApplication()) || !port.EnableCommon() ||
      !port.EnableWritable({maxManager, maxInfoFrames}) || !port.AddState<BACnetStackNetworkPortMSTP>()) {
    return false;
  }
  FindState<BACnetStackNetworkPortMSTP>(instance)->AttachAddressProxyTable(tables_->addressProxy);
  return true;
}

bool BACnetDBDevice::EnableNetworkPortIPv4Properties(uint32_t instance, const NetworkPortParameters& parameters) {
  const NewPort port(*this, instance, parameters, "BACnetStackNetworkPortIpv4", "BACnetStackNetworkPortIpv4");
  if (port.Exists()) return true;
  if (!port.CheckNetworkNumber()) return false;
  if (!port.CheckLevel(port.IsApplication() || parameters.protocolLevel == ProtocolLevel::protocol)) return false;

  if (!port.EnableCommon() || !port.Enable({linkSpeed, ipAddress, ipSubnetMask, ipDefaultGateway, ipDnsServer})) {
    return false;
  }
  if (port.IsApplication()) {
    if (!port.Enable({bacnetIpMode, bacnetIpUdpPort})) return false;
    if (!port.EnableWritable({fdBbmdAddress, fdSubscriptionLifetime})) return false;
  }
  return port.AddState<BACnetStackNetworkPortIpv4>();
}

bool BACnetDBDevice::EnableNetworkPortIPv6Properties(uint32_t instance, const NetworkPortParameters& parameters) {
  const NewPort port(*this, instance, parameters, "BACnetStackNetworkPortIpv6", "BACnetStackNetworkPortIpv6");
  if (port.Exists()) return true;
  if (!port.CheckNetworkNumber()) return false;
  if (!port.IsApplication()) {
    return Log().Error("a BACnet/IPv6 Network Port is supported at protocolLevel BACNET_APPLICATION only, not [%u]",
                       static_cast<unsigned>(parameters.protocolLevel));
  }
  return port.EnableCommon() &&
         port.Enable({linkSpeed, virtualMacAddressTable, bacnetIpv6UdpPort, bacnetIpv6MulticastAddress, ipv6Address,
                      ipv6PrefixLength, ipv6DefaultGateway, ipv6DnsServer, bbmdForeignDeviceTable}) &&
         port.EnableWritable({bacnetIpv6Mode, fdBbmdAddress, fdSubscriptionLifetime, bbmdBroadcastDistributionTable,
                              bbmdAcceptFdRegistrations}) &&
         port.AddState<BACnetStackNetworkPortIpv6>();
}

// The data link enables the properties of the roles that it plays, and its status properties.
bool BACnetDBDevice::EnableNetworkPortSecureConnectProperties(uint32_t instance,
                                                              const NetworkPortParameters& parameters) {
  const NewPort port(*this, instance, parameters, "BACnetStackNetworkPortSC", "BACnetStackNetworkPortBase");
  if (port.Exists()) return true;
  if (!port.CheckNetworkNumber() || !port.CheckReferencePort() || !port.CheckLevel()) return false;

  if (!port.EnableCommon() || !port.EnableWritable({outOfService}) || !port.StoreInService()) return false;
  if (port.IsApplication()) {
    const bool enabled =
        port.EnableWritableConfiguration({maxBvlcLengthAccepted, maxNpduLengthAccepted, scPrimaryHubUri,
                                          scFailoverHubUri, scMinimumReconnectTime, scMaximumReconnectTime,
                                          scConnectWaitTimeout, scDisconnectWaitTimeout, scHeartbeatTimeout}) &&
        port.Enable(
            {operationalCertificateFile, issuerCertificateFiles, certificateSigningRequestFile, scHubConnectorState});
    if (!enabled) return false;
  }
  return port.AddState<BACnetStackNetworkPortSC>();
}

bool BACnetDBDevice::IsNetworkPortOutOfService(uint32_t instance, const BACnetStackCallbacks& callbacks) const {
  if (!FindState<Port>(instance)) return false;
  const BACnetObjectIdentifier object{ObjectType::networkPort, instance};
  if (const BACnetAbstractSyntaxType* stored = GetStoredDBValue(object, outOfService)) {
    if (const auto* flag = stored->GetAs<BACnetPrimitiveBOOL>()) return flag->GetValue();
  }
  if (!callbacks.CallbackGetPropertyBool) return false;

  bool isOutOfService = false;
  ErrorCode code = ErrorCode::success;
  return callbacks.CallbackGetPropertyBool({deviceInstance_, object, outOfService}, isOutOfService, code) &&
         code == ErrorCode::success && isOutOfService;
}

bool BACnetDBDevice::IsAnySCNetworkPortOutOfService() const {
  for (const auto [object, port] : GetStates<BACnetStackNetworkPortSC>()) {
    if (IsSCNetworkPortOutOfService(*this, object.GetInstance())) return true;
  }
  return false;
}

bool BACnetDBDevice::IsAnySubordinateProxyEnabled() const {
  for (const auto [object, port] : GetStates<BACnetStackNetworkPortMSTP>()) {
    if (port.IsSubordinateProxyEnabled()) return true;
  }
  return false;
}

// | device (4) | for each port: instance (4), network (2), has a Routing_Table (1) | FF |
void BACnetDBDevice::AppendRoutingSignature(std::vector<uint8_t>& signature) const {
  AppendBigEndian(signature, deviceInstance_, sizeof(uint32_t));
  for (const auto [object, port] : GetStates<Port>()) {
    AppendBigEndian(signature, object.GetInstance(), sizeof(uint32_t));
    AppendBigEndian(signature, port.GetNetworkNumber(), sizeof(uint16_t));
    signature.push_back(port.IsRoutingTableSet());
  }
  signature.push_back(kEndOfSignature);
}

bool BACnetDBDevice::SetRoutingTables(const std::map<uint16_t, std::vector<BACnetRouterEntry>>& tablesByNetwork,
                                      bool routingEnabled) {
  bool allSet = true;
  for (const auto [object, port] : GetStates<Port>()) {
    allSet &= SetPropertyEnabled(object, routingTable, routingEnabled);
    const auto table = tablesByNetwork.find(port.GetNetworkNumber());
    std::vector<BACnetRouterEntry> entries;
    if (routingEnabled && table != tablesByNetwork.end() && !CopyRoutingTable(table->second, entries)) {
      allSet = false;  // the port keeps the table that it had
      continue;
    }
    port.SetRoutingTable(std::move(entries));
  }
  return allSet;
}

bool BACnetDBDevice::MakeNetworkNumbersWritable() {
  bool allWritable = true;
  for (const auto [object, port] : GetStates<Port>()) {
    if (!port.IsBacnetApplication()) continue;
    allWritable &= SetPropertyEnabled(object, networkNumber, true) && SetPropertyWritable(object, networkNumber, true);
  }
  return allWritable;
}

}  // namespace QVRBACnetStack
