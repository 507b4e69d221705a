#include "stack/network/LocalNetworkPorts.h"

#include <algorithm>

#include "stack/database/BACnetDBDevice.h"
#include "stack/objects/ports/BACnetStackNetworkPortBase.h"

namespace QVRBACnetStack {
namespace {

std::optional<DataLinkType> GetDataLinkType(NetworkType type) {
  if (type == NetworkType::ipv4) return DataLinkType::ipv4;
  if (type == NetworkType::mstp) return DataLinkType::mstp;
  if (type == NetworkType::secureConnect) return DataLinkType::sc;
  if (type == NetworkType::ipv6) return DataLinkType::ipv6;
  return std::nullopt;
}

// How good a claim the port has to an address on that network. Any port may be meant by network 0, but one that has
// no number of its own more so.
std::optional<unsigned> ScoreForNetwork(const LocalNetworkPorts::Port& port, uint16_t network) {
  const auto quality = static_cast<unsigned>(port.quality);
  if (network == kLocalNetwork) return port.network == kLocalNetwork ? quality + 1 : 0;
  return port.network == network ? std::optional(quality) : std::nullopt;
}

}  // namespace

LocalNetworkPorts::LocalNetworkPorts(const BACnetDBDevice* device) {
  if (!device) return;
  for (auto [object, port] : device->GetStates<BACnetStackNetworkPortBase>()) {
    ports_.push_back({object.GetInstance(), GetDataLinkType(port.GetNetworkType()), port.GetNetworkNumber(),
                      port.GetNetworkNumberQuality()});
  }
}

bool LocalNetworkPorts::IsNetworkOfLocalPort(uint16_t network) const {
  return std::ranges::find(ports_, network, &Port::network) != ports_.end();
}

std::optional<DataLinkType> LocalNetworkPorts::FindFirstDataLinkType() const {
  for (const Port& port : ports_) {
    if (port.type) return port.type;
  }
  return std::nullopt;
}

std::optional<LocalNetworkPorts::Port> LocalNetworkPorts::FindNetworkPortForNetwork(uint16_t network) const {
  if (network == kLocalNetwork) return std::nullopt;
  std::optional<Port> best;
  for (const Port& port : ports_) {
    if (port.type && port.network == network && (!best || port.quality > best->quality)) best = port;
  }
  return best;
}

std::optional<DataLinkType> LocalNetworkPorts::ResolveSixOctetMacDataLinkType(uint16_t network) const {
  const auto bestScoreOf = [&](DataLinkType type) {
    std::optional<unsigned> best;
    for (const Port& port : ports_) {
      if (port.type == type) best = std::max(best, ScoreForNetwork(port, network));
    }
    return best;
  };
  const auto ipv4Score = bestScoreOf(DataLinkType::ipv4);
  const auto scScore = bestScoreOf(DataLinkType::sc);
  if (ipv4Score == scScore) return std::nullopt;
  return ipv4Score > scScore ? DataLinkType::ipv4 : DataLinkType::sc;
}

}  // namespace QVRBACnetStack
