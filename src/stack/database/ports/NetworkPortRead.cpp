#include <algorithm>

#include "stack/database/BACnetDBDevice.h"
#include "stack/database/EventReporting.h"
#include "stack/database/generated/ArrayProperties.h"
#include "stack/database/ports/HostNPortProperty.h"
#include "stack/database/ports/NetworkPortProperties.h"
#include "stack/enums/EventEnums.h"
#include "stack/host/BACnetStackCallbacks.h"
#include "stack/logic/BACnetBusinessLogic.h"
#include "stack/logic/HostProperties.h"
#include "stack/objects/ports/BACnetStackNetworkPortIpv6.h"
#include "stack/objects/ports/BACnetStackNetworkPortMSTP.h"
#include "stack/objects/ports/BACnetStackNetworkPortSC.h"
#include "stack/objects/ports/PortAnswers.h"
#include "stack/profile/BACnetDBPropertyProfile.h"
#include "stack/types/tables/BACnetBDTEntry.h"

namespace QVRBACnetStack {
namespace {

using Port = BACnetStackNetworkPortBase;
using Ipv6Port = BACnetStackNetworkPortIpv6;

constexpr uint32_t kLongestApdu = 1476;
constexpr uint32_t kLongestSerialApdu = 480;

// The host is not asked for these.
constexpr PropertyId kHeldByTheState[] = {
    PropertyId::changesPending,
    PropertyId::networkNumber,
    PropertyId::certificateSigningRequestFile,
    PropertyId::issuerCertificateFiles,
    PropertyId::operationalCertificateFile,
    PropertyId::scDirectConnectAcceptUris,
    PropertyId::scDirectConnectConnectionStatus,
    PropertyId::scFailedConnectionRequests,
    PropertyId::scFailoverHubConnectionStatus,
    PropertyId::scHubFunctionAcceptUris,
    PropertyId::scHubFunctionConnectionStatus,
    PropertyId::scPrimaryHubConnectionStatus,
};

template <class Map>
const typename Map::mapped_type* FindIn(const Map& map, const typename Map::key_type& key) {
  const auto entry = map.find(key);
  return entry == map.end() ? nullptr : &entry->second;
}

// For `return Declined(Log().Error(...))`: the line is written, and the next source is asked.
PropertyResult Declined(Failed) { return PropertyResult::declined; }

bool IsHeldByTheState(const Port& port, PropertyId property) {
  if (port.GetNetworkType() == NetworkType::mstp && BACnetStackNetworkPortMSTP::IsSubordinateProxyProperty(property)) {
    return true;
  }
  if (property == PropertyId::networkNumberQuality) return port.HasPendingNetworkNumber();
  return std::ranges::count(kHeldByTheState, property) != 0;
}

bool ReportsRenewalFailure(const ObjectContext& context, const Port& port) {
  return port.IsFdRegistrationRenewalFailed() && !IsReliabilityEvaluationInhibited(context) &&
         !context.IsOutOfService();
}

}  // namespace

static PropertyResult BuildNetworkPortAPDULength(const ObjectContext& context, const Port* found,
                                                 const PropertyRead& read) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDBDevice::BuildNetworkPortAPDULength">;
  if (!found) return Declined(Here().Error("networkPort %u does not exist", context.GetInstance()));
  const Port& port = *found;
  switch (port.GetNetworkType()) {
    case NetworkType::ethernet:
    case NetworkType::ipv4:
    case NetworkType::virtual_:
    case NetworkType::ipv6:
    case NetworkType::secureConnect:
      return read.Answer<BACnetPrimitiveUINT>(kLongestApdu);
    case NetworkType::arcnet:
    case NetworkType::mstp:
      return read.Answer<BACnetPrimitiveUINT>(kLongestSerialApdu);
    default:
      Here().Notice("No generated values for NetworkType=[%u], user must provide ApduLength for this NetworkPort %u",
                    static_cast<unsigned>(port.GetNetworkType()), context.GetInstance());
      return PropertyResult::declined;
  }
}

// MAC_Address

static PropertyResult AnswerMacAddress(const PropertyRead& read, Octets mac, const char* failure,
                                       const LogSite& site = {}) {
  if (read.value.Emplace<BACnetPrimitiveOctSTRING>(mac)) return PropertyResult::served;
  return Abort({read.error, site}, AbortReason::outOfResources, "%s", failure);
}

static PropertyResult BuildMstpMacAddress(const ObjectContext& context, const Port& port, const PropertyRead& read) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDBDevice::BuildNetworkPortMACAddress">;
  const auto& pending = port.GetPending().macAddress;
  if (!pending.empty()) {
    return AnswerMacAddress(read, pending, "failed to insert the pending macAddress into the AbstractSyntaxType output",
                            Here());
  }

  const auto& callback = context.callbacks.CallbackGetPropertyOctetString;
  if (!callback) return Declined(Here().Error("CallbackGetPropertyOctetString does not exist"));
  std::array<uint8_t, 1> mac{};
  LentBuffer buffer{mac};
  ErrorCode code = ErrorCode::success;
  if (!callback(context.AddressOf(PropertyId::macAddress), buffer, code)) {
    return Declined(Here().Error("failed to get the macAddress via the callbackGetPropertyOctetString"));
  }
  if (buffer.length != mac.size()) return Declined(Here().Error("callback received invalid mstp macAddress value"));
  return read.Answer<BACnetPrimitiveOctSTRING>(mac);
}

// | IP_Address (4) | BACnet_IP_UDP_Port (2) |, as in use.
static PropertyResult BuildIpv4MacAddress(const ObjectContext& context, const PropertyRead& read) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDBDevice::BuildNetworkPortMACAddress">;
  const NetworkPortActiveValuesGuard activeValues(context.device);
  const auto readInto = [&](PropertyId property, BACnetAbstractSyntaxType& value) {
    return BACnetBusinessLogic::GetProperty(context.device, context.callbacks, context.object,
                                            {property, {}, value, read.error});
  };
  const auto giveUp = [&](Failed) { return PropertyResult::From(false, read.error); };

  BACnetAbstractSyntaxType addressValue;
  if (!readInto(PropertyId::ipAddress, addressValue)) return giveUp(Here().Error("failed to get the IP Address"));
  if (!addressValue.IsValid()) return giveUp(Here().Error("ip address is not valid"));
  const auto* address = addressValue.GetAs<BACnetPrimitiveOctSTRING>();
  if (!address) return giveUp(Here().Error("ip address does not exist"));
  if (address->GetLength() != BACnetHostAddress::kIpv4Length) return giveUp(Here().Error("invalid ip address length"));

  BACnetAbstractSyntaxType portValue;
  if (!readInto(PropertyId::bacnetIpUdpPort, portValue)) {
    return giveUp(Here().Error("failed to get the BACnet IP udp port"));
  }
  if (!portValue.IsValid()) return giveUp(Here().Error("BACnet IP udp port is not valid"));
  const auto* udpPort = portValue.GetAs<BACnetPrimitiveUINT>();
  if (!udpPort) return giveUp(Here().Error("BACnet IP udp port does not exist"));
  if (udpPort->GetValue() > UINT16_MAX) {
    return Error({read.error, Here()}, ErrorClass::property, ErrorCode::valueNotInitialized,
                 "BACnet IP udp port [%u] is above 65535", udpPort->GetValue());
  }

  std::array<uint8_t, 6> mac{};
  std::ranges::copy(address->GetValue(), mac.begin());
  WriteBigEndian(MutableOctets(mac).last(sizeof(uint16_t)), udpPort->GetValue());
  return read.Answer<BACnetPrimitiveOctSTRING>(mac);
}

static PropertyResult BuildNetworkPortMACAddress(const ObjectContext& context, const Port* found,
                                                 const PropertyRead& read) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDBDevice::BuildNetworkPortMACAddress">;
  if (!found) return Declined(Here().Error("networkPort %u does not exist", context.GetInstance()));
  const Port& port = *found;
  constexpr size_t kIpv6VmacLength = 3;  // clause H.7.2
  const NetworkType type = port.GetNetworkType();
  if (type == NetworkType::mstp) return BuildMstpMacAddress(context, port, read);

  std::array<uint8_t, sizeof(uint32_t)> instance{};
  WriteBigEndian(instance, context.GetDeviceInstance());
  if (port.IsVirtual()) {
    return AnswerMacAddress(read, Octets(instance).last(CountSignificantOctets(context.GetDeviceInstance())),
                            "failed to insert macAddress into the AbstractSyntaxType output", Here());
  }

  if (!port.IsBacnetApplication()) return PropertyResult::declined;
  if (type == NetworkType::ipv4) return BuildIpv4MacAddress(context, read);
  if (type == NetworkType::ipv6) {
    return AnswerMacAddress(read, Octets(instance).last(kIpv6VmacLength),
                            "Out of memory building the IPv6 port's MAC_Address", Here());
  }

  const auto* scPort = dynamic_cast<const BACnetStackNetworkPortSC*>(&port);
  if (!scPort) return PropertyResult::declined;
  if (scPort->GetSCMacAddress().empty()) return Declined(Here().Error("secure connect macAddress is not configured"));
  return AnswerMacAddress(read, scPort->GetSCMacAddress(),
                          "failed to insert secure connect macAddress into the AbstractSyntaxType output", Here());
}

namespace {

// Pending values

}  // namespace

// The pending elements laid over the array in use, whose size stays.
static PropertyResult BuildPendingNetworkPortOctetStringArray(const ObjectContext& context,
                                                              const PendingPortValues::Elements& pending,
                                                              const PropertyRead& read) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDBDevice::BuildPendingNetworkPortOctetStringArray">;
  BACnetAbstractSyntaxType inUse;
  const auto readInUse = [&](std::optional<uint32_t> index, BACnetAbstractSyntaxType& value) {
    return BuildArrayProperty(context, {read.property, index, value, read.error, read.profile});
  };

  if (read.arrayIndex) {
    if (const PropertyResult result = readInUse(0, inUse); !result.IsServed()) return result;
    const auto* size = inUse.GetAs<BACnetPrimitiveUINT>();
    if (!size) return Abort(read.error, AbortReason::other);
    const auto* element = *read.arrayIndex <= size->GetValue() ? FindIn(pending, *read.arrayIndex) : nullptr;
    return element ? read.Answer<BACnetPrimitiveOctSTRING>(*element) : readInUse(read.arrayIndex, read.value);
  }

  if (const PropertyResult result = readInUse({}, inUse); !result.IsServed()) return result;
  for (uint32_t index = 1; index <= inUse.GetSize(); ++index) {
    const auto* written = FindIn(pending, index);
    const auto* active = inUse.GetAs<BACnetPrimitiveOctSTRING>(index - 1);
    if (!written && !active) {
      return Abort({read.error, Here()}, AbortReason::other, "element %u of property %u in use is not an OctetString",
                   index, static_cast<unsigned>(read.property));
    }
    const Octets element = written ? Octets(*written) : active->GetValue();
    if (!read.value.Emplace<BACnetPrimitiveOctSTRING>(element)) {
      return Abort({read.error, Here()}, AbortReason::outOfResources,
                   "Out of memory building a pending networkPort array property %u",
                   static_cast<unsigned>(read.property));
    }
  }
  read.value.SetValid(true);
  return PropertyResult::served;
}

static PropertyResult BuildPendingBbmdBroadcastDistributionTable(const PendingBroadcastDistributionTable& table,
                                                                 const PropertyRead& read) {
  for (size_t index = 0; index < table.GetCount(); ++index) {
    const std::string_view name = table.GetHostName(index);
    auto entry = name.empty()
                     ? TryMake<BACnetBDTEntry>(table.GetIpAddress(index), table.GetUdpPort(index), table.GetMask(index))
                     : BACnetBDTEntry::CreateWithBbmdAddressName(name, table.GetUdpPort(index), table.GetMask(index));
    // An entry whose octets memory could not hold is refused as well.
    if (!entry || !entry->IsValid() || !read.value.InsertObjectAndTakeControl(std::move(entry))) {
      return Abort(read.error, AbortReason::outOfResources,
                   "Out of memory building the pending bbmdBroadcastDistributionTable");
    }
  }
  read.value.SetValid(true);
  return PropertyResult::served;
}

static PropertyResult ReadPendingPrimitive(const PendingPortValues& pending, const PropertyRead& read) {
  if (const auto* value = FindIn(pending.unsignedValues, read.property))
    return read.Answer<BACnetPrimitiveUINT>(*value);
  if (read.property == PropertyId::bbmdAcceptFdRegistrations && pending.acceptFdRegistrations) {
    return read.Answer<BACnetPrimitiveBOOL>(*pending.acceptFdRegistrations);
  }
  if (const auto* value = FindIn(pending.booleans, read.property)) return read.Answer<BACnetPrimitiveBOOL>(*value);
  if (const auto* value = FindIn(pending.octetStrings, read.property)) {
    return read.Answer<BACnetPrimitiveOctSTRING>(*value);
  }
  if (const auto* value = FindIn(pending.reals, read.property)) return read.Answer<BACnetPrimitiveREAL>(*value);
  return PropertyResult::declined;
}

static PropertyResult ReadPendingValue(const ObjectContext& context, const PendingPortValues& pending,
                                       const PropertyRead& read) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDBDevice::GetGeneratedPropertyValue">;
  if (const auto* elements = FindIn(pending.arrayElements, read.property)) {
    return BuildPendingNetworkPortOctetStringArray(context, *elements, read);
  }
  if (read.property == PropertyId::bbmdBroadcastDistributionTable && pending.broadcastDistributionTable) {
    return BuildPendingBbmdBroadcastDistributionTable(*pending.broadcastDistributionTable, read);
  }
  const PropertyResult result = ReadPendingPrimitive(pending, read);
  if (result.IsFailed()) {
    Here().Error("Out of memory building a pending networkPort property %u", static_cast<unsigned>(read.property));
  }
  return result;
}

static PropertyResult ReadHostNPort(const ObjectContext& context, const Port* port, const PropertyRead& read) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDBDevice::GetGeneratedPropertyValue">;
  const BACnetHostNPort* pending = port ? FindIn(port->GetPending().hostNPorts, read.property) : nullptr;
  if (!pending) return BuildNetworkPortFdBbmdAddress(context, read);
  if (read.value.InsertObjectAndTakeControl(pending->Clone())) return PropertyResult::served;
  return Abort({read.error, Here()}, AbortReason::outOfResources, "Out of memory building the pending %s",
               NameOf(read.property).c_str());
}

// Until a multicast address is activated, the default group goes with whatever UDP port the host uses.
static Ipv6Port::Address ApplyServedUdpPortToDefaultMulticastAddress(const ObjectContext& context,
                                                                     const Ipv6Port& port) {
  const Ipv6Port::Address& group = port.GetBacnetIpv6MulticastAddress();
  const NetworkPortActiveValuesGuard activeValues(context.device);
  uint32_t udpPort = 0;
  const bool served = BACnetBusinessLogic::GetPropertyUInt(context.callbacks, context.device, context.object,
                                                           PropertyId::bacnetIpv6UdpPort, udpPort);
  if (!served || udpPort == 0 || udpPort > UINT16_MAX) return group;
  return Ipv6Port::MakeAddress(group, static_cast<uint16_t>(udpPort));
}

static PropertyResult ReadOtherProperty(const ObjectContext& context, const Port& port, const PropertyRead& read) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDBDevice::GetGeneratedPropertyValue">;
  BACnetPropertyProfile profile;
  if (!BACnetDBPropertyProfile::GetPropertyProfile(ObjectType::networkPort, read.property, profile)) {
    return Declined(Here().Error("failed to get the property profile"));
  }
  if (!context.device.ReportsActiveNetworkPortValues()) {
    if (const PropertyResult result = ReadPendingValue(context, port.GetPending(), read); !result.IsDeclined()) {
      return result;
    }
  }
  // The device builds them alike for every object type, once the alarm-and-event state has had its turn.
  if (profile.IsArray()) return PropertyResult::declined;

  HostRefusal refusal;
  if (GetValueUsingCallbacks(context, read.property, read.arrayIndex, profile, read.value, refusal)) {
    return PropertyResult::served;
  }
  const auto* ipv6Port = dynamic_cast<const Ipv6Port*>(&port);
  if (ipv6Port && read.property == PropertyId::bacnetIpv6MulticastAddress && !ipv6Port->IsMulticastAddressSet()) {
    return AnswerAs<BACnetPrimitiveOctSTRING>(read, ApplyServedUdpPortToDefaultMulticastAddress(context, *ipv6Port),
                                              Here());
  }
  return port.GetNetworkPortProperty(read);
}

static PropertyResult ReadWithoutPort(const ObjectContext& context, const PropertyRead& read) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDBDevice::GetGeneratedPropertyValue">;
  switch (read.property) {
    case PropertyId::bacnetIpGlobalAddress:
    case PropertyId::fdBbmdAddress:
      return ReadHostNPort(context, nullptr, read);
    // Each builder refuses a missing port itself, and leaves the container clear.
    case PropertyId::apduLength:
      return BuildNetworkPortAPDULength(context, nullptr, read);
    case PropertyId::macAddress:
      return BuildNetworkPortMACAddress(context, nullptr, read);
    default:
      return FailWithoutPort(context, {read.error, Here()});
  }
}

Failed FailWithoutPort(const ObjectContext& context, const FailureContext& failure) {
  return Error(failure, ErrorClass::object, ErrorCode::unknownObject, "networkPort %u does not exist",
               context.GetInstance());
}

PropertyResult ReadNetworkPortProperty(const ObjectContext& context, const PropertyRead& read) {
  const Port* port = context.device.FindState<Port>(context.GetInstance());
  if (!port) return ReadWithoutPort(context, read);

  if (read.property == PropertyId::reliability && ReportsRenewalFailure(context, *port)) {
    return read.Answer<BACnetReliability>(Reliability::renewFdRegistrationFailure);
  }
  const auto* ipv6Port = dynamic_cast<const Ipv6Port*>(port);
  if (ipv6Port && IsIpv6BbmdNetworkPortProperty(read.property))
    return GetIpv6BbmdNetworkPortProperty(context, *ipv6Port, read);
  if (IsHeldByTheState(*port, read.property)) return port->GetNetworkPortProperty(read);

  switch (read.property) {
    case PropertyId::apduLength:
      return BuildNetworkPortAPDULength(context, port, read);
    case PropertyId::bacnetIpGlobalAddress:
    case PropertyId::fdBbmdAddress:
      return ReadHostNPort(context, port, read);
    case PropertyId::macAddress:
      return BuildNetworkPortMACAddress(context, port, read);
    default:
      return ReadOtherProperty(context, *port, read);
  }
}

}  // namespace QVRBACnetStack
