#pragma once

#include <map>
#include <optional>
#include <vector>

#include "stack/network/Addressing.h"

namespace QVRBACnetStack {

// The virtual networks that the stack presents behind itself (Annex H.1), and the local devices on each. A device
// stands on at most one of them, with its instance as its MAC address.
class BACnetVirtualRouter {
 public:
  using Networks = std::map<uint16_t, std::vector<uint32_t>>;

  bool AddVirtualNetwork(uint16_t network);
  bool AddVirtualDevice(uint16_t network, uint32_t deviceInstance);
  bool UpdateVirtualDeviceInstance(uint32_t oldInstance, uint32_t newInstance);
  bool UpdateVirtualNetworkNumber(uint16_t oldNetwork, uint16_t newNetwork);

  const Networks& GetVirtualNetworks() const { return networks_; }
  bool HasVirtualNetwork(uint16_t network) const { return networks_.contains(network); }
  // Null when there is no such network.
  const std::vector<uint32_t>* GetVirtualDevices(uint16_t network) const;
  // 0 when the device is on none.
  uint16_t GetVirtualNetworkNumber(uint32_t deviceInstance) const;
  bool IsVirtualDevice(uint32_t instance) const { return GetVirtualNetworkNumber(instance) != kLocalNetwork; }
  // The instance of the device that has this address on this network.
  std::optional<uint32_t> FindVirtualDevice(uint16_t network, Octets address) const;

  // The instance in the fewest big-endian octets. Decoding also takes leading zeros, up to four octets in all.
  static SourceAddress EncodeDeviceAddress(uint32_t deviceInstance);
  static std::optional<uint32_t> DecodeDeviceAddress(Octets address);

 private:
  Networks networks_;
};

}  // namespace QVRBACnetStack
