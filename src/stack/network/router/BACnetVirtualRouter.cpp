#include "stack/network/router/BACnetVirtualRouter.h"

#include <algorithm>

#include "stack/encoding/Allocation.h"
#include "stack/encoding/BACnetObjectIdentifier.h"
#include "stack/encoding/text/BACnetStackCommon.h"
#include "stack/log/BACnetStackLog.h"

namespace QVRBACnetStack {
namespace {

constexpr uint32_t kLargestInstance = BACnetObjectIdentifier::kNoInstance;

}  // namespace

bool BACnetVirtualRouter::AddVirtualNetwork(uint16_t network) {
  if (!IsNetworkNumber(network) || HasVirtualNetwork(network)) {
    return Log().Error("Cannot add virtual network=[%u]: the number is reserved or in use", network);
  }
  if (!TryAllocate([&] { networks_.try_emplace(network); })) return Log().Error("Out of memory");
  return true;
}

bool BACnetVirtualRouter::AddVirtualDevice(uint16_t network, uint32_t deviceInstance) {
  const auto found = networks_.find(network);
  if (found == networks_.end()) return Log().Error("virtual network=[%u] does not exist", network);
  if (deviceInstance > kLargestInstance || IsVirtualDevice(deviceInstance)) {
    return Log().Error("Cannot add virtual device=[%u]: the instance is out of range or in use", deviceInstance);
  }
  if (!TryAllocate([&] { found->second.push_back(deviceInstance); })) return Log().Error("Out of memory");
  return true;
}

bool BACnetVirtualRouter::UpdateVirtualDeviceInstance(uint32_t oldInstance, uint32_t newInstance) {
  if (newInstance > kLargestInstance) {
    return Log().Error("invalid newDeviceInstance=[%u] exceeds the 22-bit maximum device instance [%u]", newInstance,
                       kLargestInstance);
  }
  const auto network = networks_.find(GetVirtualNetworkNumber(oldInstance));
  if (network == networks_.end()) {
    return Log().Error("device with instance=[%u] does not exist, cannot update it", oldInstance);
  }
  if (IsVirtualDevice(newInstance)) {
    return Log().Error("device with instance=[%u] already exists, cannot update old device with instance=[%u]",
                       newInstance, oldInstance);
  }
  std::ranges::replace(network->second, oldInstance, newInstance);
  return true;
}

bool BACnetVirtualRouter::UpdateVirtualNetworkNumber(uint16_t oldNetwork, uint16_t newNetwork) {
  const auto refuse = [site = Log()](const char* reason) -> bool {
    return site.Error("Failed to update the network number. %s", reason);
  };
  if (!HasVirtualNetwork(oldNetwork)) return refuse("The old network number does not exist in the virtual router.");
  if (newNetwork == oldNetwork) return true;
  if (HasVirtualNetwork(newNetwork)) return refuse("The new network number already exists in the virtual router.");
  if (!IsNetworkNumber(newNetwork)) {
    return refuse(
        "The new network number cannot be equal to the local network number (0) or the broadcast network number "
        "(65535).");
  }
  auto network = networks_.extract(oldNetwork);
  network.key() = newNetwork;
  networks_.insert(std::move(network));
  return true;
}

const std::vector<uint32_t>* BACnetVirtualRouter::GetVirtualDevices(uint16_t network) const {
  const auto found = networks_.find(network);
  return found == networks_.end() ? nullptr : &found->second;
}

uint16_t BACnetVirtualRouter::GetVirtualNetworkNumber(uint32_t deviceInstance) const {
  for (const auto& [network, devices] : networks_) {
    if (std::ranges::find(devices, deviceInstance) != devices.end()) return network;
  }
  return kLocalNetwork;
}

std::optional<uint32_t> BACnetVirtualRouter::FindVirtualDevice(uint16_t network, Octets address) const {
  const std::vector<uint32_t>* devices = GetVirtualDevices(network);
  const auto instance = DecodeDeviceAddress(address);
  if (!devices || !instance || std::ranges::find(*devices, *instance) == devices->end()) return std::nullopt;
  return instance;
}

SourceAddress BACnetVirtualRouter::EncodeDeviceAddress(uint32_t deviceInstance) {
  std::array<uint8_t, sizeof deviceInstance> octets{};
  SourceAddress address;
  address.Assign(Octets(octets).first(BACnetStackCommon::ConvertUIntToByteArray(deviceInstance, octets)));
  return address;
}

std::optional<uint32_t> BACnetVirtualRouter::DecodeDeviceAddress(Octets address) {
  if (address.empty() || address.size() > sizeof(uint32_t)) return std::nullopt;
  return ReadBigEndian(address);
}

}  // namespace QVRBACnetStack
