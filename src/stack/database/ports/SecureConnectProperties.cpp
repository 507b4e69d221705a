// Writes of a BACnet/SC port's configuration, and of any port's device address proxy settings.

#include <algorithm>

#include "stack/database/BACnetDBDevice.h"
#include "stack/database/ports/AddressProxySettings.h"
#include "stack/database/ports/NetworkPortProperties.h"
#include "stack/encoding/primitives/Primitives.h"
#include "stack/objects/ports/BACnetStackNetworkPortSC.h"

namespace QVRBACnetStack {
namespace {

using SCPort = BACnetStackNetworkPortSC;
using enum PropertyId;

// What a BVLC-SC header with both addresses adds to an NPDU.
constexpr unsigned kBvlcHeaderLength = 16;

// These belong to a BACnet/SC port alone. Each entry needs its own case in WriteConfiguration,
// because the default there passes the property on to WriteProxySetting, which takes whatever is
// not deviceAddressProxyEnable for the timeout.
constexpr PropertyId kConfiguration[] = {
    maxBvlcLengthAccepted,
    maxNpduLengthAccepted,
    scPrimaryHubUri,
    scFailoverHubUri,
    scMinimumReconnectTime,
    scMaximumReconnectTime,
    scConnectWaitTimeout,
    scDisconnectWaitTimeout,
    scHeartbeatTimeout,
    scDirectConnectInitiateEnable,
    scDirectConnectAcceptEnable,
};

// Every refusal is logged once, as a refusal of the device's Network Port write.
using Here = ReportsAs<"QVRBACnetStack::BACnetDBDevice::SetNetworkPortProprietaryProperty">;

unsigned Number(PropertyId property) { return static_cast<unsigned>(property); }

// These two may belong to a port of any kind; whether they exist depends on the device and not on
// the port.
bool IsProxySetting(PropertyId property) {
  return property == deviceAddressProxyEnable || property == deviceAddressProxyTimeout;
}

// Each of the three gives the written value to `set`, which answers whether it is in range and logs why not.

template <class Setter>
PropertyResult WriteBoolean(const PropertyWrite& write, Setter set) {
  const auto* value = write.value.GetAs<BACnetPrimitiveBOOL>();
  if (!value) {
    return Error({write.error, Here()}, ErrorClass::property, ErrorCode::invalidDataType,
                 "networkPort property %u takes a BOOLEAN", Number(write.property));
  }
  set(value->GetValue());
  // Neither BOOLEAN value can be out of range, so anything that the setter returns is not looked
  // at.
  return PropertyResult::served;
}

template <class Setter>
PropertyResult WriteUnsigned16(const PropertyWrite& write, Setter set) {
  const auto* value = write.value.GetAs<BACnetPrimitiveUINT>();
  if (!value) {
    return Error({write.error, Here()}, ErrorClass::property, ErrorCode::invalidDataType,
                 "networkPort property %u takes an Unsigned", Number(write.property));
  }
  const uint64_t number = value->GetValue();
  // Must come before the cast below, which keeps only the low 16 bits: 65537 would reach the
  // setter as 1 and could be accepted.
  if (number > UINT16_MAX) {
    return Error({write.error, Here()}, ErrorClass::property, ErrorCode::valueOutOfRange,
                 "networkPort property %u: %llu is greater than 65535", Number(write.property),
                 static_cast<unsigned long long>(number));
  }
  // A setter that refuses the value logs why.
  return set(static_cast<uint16_t>(number)) ? PropertyResult::served : write.Refuse(ErrorCode::valueOutOfRange);
}

template <class Setter>
PropertyResult WriteUri(const PropertyWrite& write, Setter set) {
  const auto* value = write.value.GetAs<BACnetPrimitiveCharSTRING>();
  if (!value) {
    return Error({write.error, Here()}, ErrorClass::property, ErrorCode::invalidDataType,
                 "networkPort property %u takes a CharacterString", Number(write.property));
  }
  // The setter gets the text without its character set, so text in another encoding has to be
  // turned away here.
  if (value->GetEncoding() != CharacterSet::utf8) {
    return Error({write.error, Here()}, ErrorClass::property, ErrorCode::invalidDataType,
                 "networkPort property %u takes a CharacterString in UTF-8, not in character set %u",
                 Number(write.property), static_cast<unsigned>(value->GetEncoding()));
  }
  return set(value->GetValue()) ? PropertyResult::served : write.Refuse(ErrorCode::valueOutOfRange);
}

PropertyResult WriteProxySetting(BACnetStackNetworkPortBase& port, const PropertyWrite& write) {
  using Port = BACnetStackNetworkPortBase;
  if (write.property == deviceAddressProxyEnable) {
    return WriteBoolean(write, std::bind_front(&Port::SetDeviceAddressProxyEnable, &port));
  }
  return WriteUnsigned16(write, std::bind_front(&Port::SetDeviceAddressProxyTimeout, &port));
}

// Expects the pending changes to be open already, which WritePendingConfiguration sees to.
PropertyResult WriteConfiguration(SCPort& port, const PropertyWrite& write) {
  const SCPortConfiguration& written = port.GetConfiguration();
  // Binds the port to a setter, leaving the value as the one argument:
  // with(&SCPort::SetSCHeartbeatTimeout) called with 300 runs port.SetSCHeartbeatTimeout(300).
  const auto with = [&port](auto setter) { return std::bind_front(setter, &port); };
  switch (write.property) {
    case maxBvlcLengthAccepted:
      return WriteUnsigned16(write, [&](uint16_t length) -> bool {
        // Together with the next case this keeps the BVLC length at least 16 above the NPDU
        // length. With an NPDU length of 1000 written, 1016 passes and 1015 is refused. A client
        // that raises both must therefore write the BVLC length first, and one that lowers both
        // the NPDU length first.
        if (length >= written.maxNpduLength + kBvlcHeaderLength) return port.SetSCMaxBVLCLengthAccepted(length);
        return Here().Error("maxBvlcLengthAccepted %u is below the written maxNpduLengthAccepted %u + %u", length,
                            written.maxNpduLength, kBvlcHeaderLength);
      });
    case maxNpduLengthAccepted:
      return WriteUnsigned16(write, [&](uint16_t length) -> bool {
        // The sum is an unsigned int and does not wrap at 16 bits: 65530 + 16 is 65546, which no
        // BVLC length written here can reach, so the write is refused.
        if (written.maxBvlcLength >= length + kBvlcHeaderLength) return port.SetSCMaxNPDULengthAccepted(length);
        return Here().Error("maxNpduLengthAccepted %u + %u is above the written maxBvlcLengthAccepted %u", length,
                            kBvlcHeaderLength, written.maxBvlcLength);
      });
    case scPrimaryHubUri:
      return WriteUri(write, with(&SCPort::SetSCPrimaryHubUri));
    case scFailoverHubUri:
      return WriteUri(write, with(&SCPort::SetSCFailoverHubUri));
    case scMinimumReconnectTime:
      return WriteUnsigned16(write, with(&SCPort::SetSCMinimumReconnectTime));
    case scMaximumReconnectTime:
      return WriteUnsigned16(write, with(&SCPort::SetSCMaximumReconnectTime));
    case scConnectWaitTimeout:
      return WriteUnsigned16(write, with(&SCPort::SetSCConnectWaitTimeout));
    case scDisconnectWaitTimeout:
      return WriteUnsigned16(write, with(&SCPort::SetSCDisconnectWaitTimeout));
    case scHeartbeatTimeout:
      return WriteUnsigned16(write, with(&SCPort::SetSCHeartbeatTimeout));
    case scDirectConnectInitiateEnable:
      return WriteBoolean(write, with(&SCPort::SetSCDirectConnectInitiateEnable));
    case scDirectConnectAcceptEnable:
      return WriteBoolean(write, with(&SCPort::SetSCDirectConnectAcceptEnable));
    // The proxy settings arrive here when the port is a BACnet/SC one, and so become pending like
    // the rest of its configuration.
    default:
      return WriteProxySetting(port, write);
  }
}

// A refused write leaves no changes pending unless some were before it.
PropertyResult WritePendingConfiguration(SCPort& port, const PropertyWrite& write) {
  // Has to be read before BeginPendingChanges, after which it could no longer tell changes opened
  // by this write from earlier ones. If a heartbeat timeout is already pending and a hub URI is
  // then refused, the timeout stays pending.
  const bool wasPending = port.GetChangesPending();
  if (!port.BeginPendingChanges()) {
    return Error({write.error, Here()}, ErrorClass::resources, ErrorCode::outOfMemory,
                 "Out of memory opening the pending changes of the Network Port");
  }
  const PropertyResult result = WriteConfiguration(port, write);
  if (result.IsFailed() && !wasPending) port.DiscardPendingChanges();
  return result;
}

}  // namespace

// Judges the property alone. Whether a given port really has it is decided in
// SetNetworkPortProprietaryProperty.
bool IsNetworkPortProprietaryProperty(PropertyId property) {
  return IsProxySetting(property) || std::ranges::count(kConfiguration, property) != 0;
}

// Call only for a property that IsNetworkPortProprietaryProperty accepts: on a BACnet/SC port any
// other one would pass the test below and end up written as the proxy timeout.
PropertyResult SetNetworkPortProprietaryProperty(BACnetDBDevice& device, BACnetStackNetworkPortBase& port,
                                                 const PropertyWrite& write) {
  // Null for every other kind of port. That both denies the BACnet/SC properties and selects the
  // immediate path at the end.
  auto* scPort = dynamic_cast<SCPort*>(&port);
  const bool hasProperty = IsProxySetting(write.property) ? device.IsDeviceAddressProxyEnabled() : scPort != nullptr;
  if (!hasProperty) {
    return Error({write.error, Here()}, ErrorClass::property, ErrorCode::unknownProperty,
                 "networkPort property %u is not one of this port", Number(write.property));
  }
  // Returns without updating the proxy networks, since the written value is only pending at this
  // point.
  if (scPort) return WritePendingConfiguration(*scPort, write);

  // On every other port the proxy settings are in force at once.
  const PropertyResult result = WriteProxySetting(port, write);
  // A refused write skips this, as it gives the proxy networks nothing new to follow.
  if (result.IsServed()) UpdateDeviceAddressProxyNetworks(device);
  return result;
}

}  // namespace QVRBACnetStack
