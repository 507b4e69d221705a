#pragma once

#include <optional>
#include <vector>

#include "stack/enums/NetworkEnums.h"
#include "stack/network/Addressing.h"

namespace QVRBACnetStack {

class BACnetDBDevice;

// A device's Network Ports as they stand, for choosing the one by which a message leaves.
class LocalNetworkPorts {
 public:
  struct Port {
    uint32_t instance;
    std::optional<DataLinkType> type;  // none for a network type that has no data link
    uint16_t network;
    NetworkNumberQuality quality;
  };

  // No device has no ports.
  explicit LocalNetworkPorts(const BACnetDBDevice* device);

  bool HasNetworkPorts() const { return !ports_.empty(); }
  bool IsNetworkOfLocalPort(uint16_t network) const;
  std::optional<DataLinkType> FindFirstDataLinkType() const;
  // Of the ports with a data link on that network, the one that is surest of the number. None for network 0.
  std::optional<Port> FindNetworkPortForNetwork(uint16_t network) const;
  // Six octets may be a BACnet/IP or a BACnet/SC address. Nothing when no port says which, or two disagree.
  std::optional<DataLinkType> ResolveSixOctetMacDataLinkType(uint16_t network) const;

 private:
  std::vector<Port> ports_;  // by instance
};

}  // namespace QVRBACnetStack
