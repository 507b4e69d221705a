// What the data links, the network layer and the service processors ask of a device's Network Ports.

#pragma once

#include <array>
#include <optional>
#include <vector>

#include "stack/encoding/Octets.h"
#include "stack/objects/ObjectContext.h"

namespace QVRBACnetStack {

class BACnetDataLinkIPv6;
class BACnetNetworkParameters;
class BACnetStackNetworkPortBase;

// Finding ports. Lists ascend by instance.

std::vector<uint32_t> GetNetworkPortInstances(const BACnetDBDevice& device);
// The MS/TP ports whose Subordinate_Proxy_Enable is TRUE.
std::vector<uint32_t> GetSubordinateProxyPorts(const BACnetDBDevice& device);
// Both pass over virtual ports. The first goes by the numbers in use; the second also counts pending ones.
std::optional<uint32_t> FindNetworkPortByNetworkNumber(const BACnetDBDevice& device, uint16_t network);
std::optional<uint32_t> FindOtherPortUsingNetworkNumber(const BACnetDBDevice& device, uint16_t network,
                                                        uint32_t excludedPort);
// The port through which a message came.
std::optional<uint32_t> GetNetworkPortObjectInstanceFromNetworkParameters(BACnetDBDevice& device,
                                                                          const BACnetNetworkParameters& parameters,
                                                                          const BACnetStackCallbacks& callbacks);

// Null unless this port has claimed it.
BACnetDataLinkIPv6* GetIpv6DataLinkForNetworkPort(const BACnetDBDevice& device, uint32_t port);

// Asked for every frame: it neither allocates nor calls the host.
bool IsSCNetworkPortOutOfService(const BACnetDBDevice& device, uint32_t port);

// Addresses in use, as the host gives them: the IP address, then the UDP port.

// Of a BACnet/IP port at the level bacnet-application.
std::optional<std::array<uint8_t, 6>> GetNetworkPortMacAddress(BACnetDBDevice& device, uint32_t port,
                                                               const BACnetStackCallbacks& callbacks);
std::optional<std::array<uint8_t, 18>> GetIpv6NetworkPortOwnAddress(BACnetDBDevice& device, uint32_t port,
                                                                    const BACnetStackCallbacks& callbacks);

// The mode of a BACnet/IP port, which follows its data link. Without an instance, the first such port is meant.

bool EnableNetworkPortBbmdMode(BACnetDBDevice& device, std::optional<uint32_t> port);
// A BBMD has acknowledged the registration.
bool EnableNetworkPortForeignDeviceProperties(BACnetDBDevice& device, std::optional<uint32_t> port);
// It has refused the registration, or the link is no longer a foreign device.
bool ResetNetworkPortForeignDeviceProperties(BACnetDBDevice& device, std::optional<uint32_t> port);
// A change has the port's Reliability evaluated in the next tick.
void SetNetworkPortReliability(BACnetDBDevice& device, uint32_t port, bool fdRenewalFailed);

// MS/TP ports. Both answer false for any other.

// The four subordinate proxy properties come and go with the capability.
bool SetSubordinateProxyCapable(BACnetDBDevice& device, uint32_t port, bool capable);
// The MAC address that a You-Are offers.
bool AssignPendingMstpMacAddress(BACnetDBDevice& device, uint32_t port, Octets mac,
                                 const BACnetStackCallbacks& callbacks);

}  // namespace QVRBACnetStack
