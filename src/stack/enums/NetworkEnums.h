// The enumerations of the Network Port object and of BACnet/SC.

#pragma once

#include "stack/enums/BACnetEnumeration.h"

namespace QVRBACnetStack {

// clang-format off

BACNET_NAMED_ENUM(NetworkType, uint32_t, {
  ethernet = 0,
  arcnet = 1,
  mstp = 2,
  ptp = 3,
  lontalk = 4,
  ipv4 = 5,
  zigbee = 6,
  virtual_ = 7,
  ipv6 = 9,
  serial = 10,
  secureConnect = 11,
});
constexpr std::string_view SpellEnumerator(NetworkType type, std::string_view identifier) {
  return type == NetworkType::secureConnect ? "secure-connect" : SpellEnumerator<NetworkType>(type, identifier);
}
using BACnetNetworkType = BACnetEnumeration<NetworkType>;

BACNET_NAMED_ENUM(ProtocolLevel, uint32_t, {
  physical = 0,
  protocol = 1,
  bacnetApplication = 2,
  nonBacnetApplication = 3,
});
class BACnetProtocolLevel final : public BACnetEnumeration<ProtocolLevel, BACnetProtocolLevel> {
 public:
  using BACnetEnumeration::BACnetEnumeration;

  // Whether the standard defines the level; logs when it does not.
  static bool IsEnumValid(uint8_t level);
};

BACNET_NAMED_ENUM(NetworkNumberQuality, uint32_t, {
  unknown = 0,
  learned = 1,
  learnedConfigured = 2,
  configured = 3,
});
using BACnetNetworkNumberQuality = BACnetEnumeration<NetworkNumberQuality>;

BACNET_NAMED_ENUM(NetworkPortCommand, uint32_t, {
  idle = 0,
  discardChanges = 1,
  renewFdRegistration = 2,
  restartSubordinateDiscovery = 3,
  renewDhcp = 4,
  restartAutonegotiation = 5,
  disconnect = 6,
  restartPort = 7,
  restartDeviceDiscovery = 8,
  generateCsrFile = 9,
  validateChanges = 10,
});
using BACnetNetworkPortCommand = BACnetEnumeration<NetworkPortCommand>;

BACNET_NAMED_ENUM(IPMode, uint32_t, {
  normal = 0,
  foreign = 1,
  bbmd = 2,
});
using BACnetIPMode = BACnetEnumeration<IPMode>;

BACNET_NAMED_ENUM(SCConnectionState, uint32_t, {
  notConnected = 0,
  connected = 1,
  disconnectedWithErrors = 2,
  failedToConnect = 3,
});
constexpr EnumDomain DomainOf(SCConnectionState) {
  return {SCConnectionState::failedToConnect, "SC connection state is out of the defined ENUMERATED domain"};
}
using BACnetSCConnectionState = BACnetEnumeration<SCConnectionState>;

BACNET_NAMED_ENUM(SCHubConnectorState, uint32_t, {
  noHubConnection = 0,
  connectedToPrimary = 1,
  connectedToFailover = 2,
});
constexpr EnumDomain DomainOf(SCHubConnectorState) {
  return {SCHubConnectorState::connectedToFailover, "SC hub connector state is out of the defined ENUMERATED domain"};
}
using BACnetSCHubConnectorState = BACnetEnumeration<SCHubConnectorState>;

// clang-format on

}  // namespace QVRBACnetStack
