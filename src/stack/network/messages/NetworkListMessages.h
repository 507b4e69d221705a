#pragma once

#include <span>
#include <vector>

#include "stack/network/messages/BACnetNetworkLayerProtocolMessage.h"

// The network-layer messages whose body is a list of networks: | DNET (2) | DNET (2) | ...
namespace QVRBACnetStack {

class BACnetNetworkListMessage : public BACnetNetworkLayerProtocolMessage {
 public:
  // False when memory runs out.
  bool AddNetworkNumber(uint16_t network) { return AddNetworkNumbers({&network, 1}); }
  bool AddNetworkNumbers(std::span<const uint16_t> networks);
  const std::vector<uint16_t>& GetNetworkNumbers() const { return networks_; }
  size_t GetNetworkNumberCount() const { return networks_.size(); }
  std::optional<uint16_t> GetNetworkNumber(size_t index) const;

  size_t Decode(Octets input, BACnetStackErrorContainer& error) override;
  size_t Encode(MutableOctets output, BACnetStackErrorContainer& error) const override;
  bool GetElements(RenderElementList& elements) const override;

 private:
  std::vector<uint16_t> networks_;
};

// Names at least one network.
class BACnetIAmRouterToNetwork final
    : public NetworkMessage<BACnetIAmRouterToNetwork, NetworkMessageType::iAmRouterToNetwork,
                            BACnetNetworkListMessage> {
 public:
  static constexpr const char* kCloneFailed = "Not enough memory to clone BACnetIAmRouterToNetwork";

  size_t Decode(Octets input, BACnetStackErrorContainer& error) override;
  size_t Encode(MutableOctets output, BACnetStackErrorContainer& error) const override;
  std::string GetTypeName() const override { return "IAmRouterToNetwork"; }
};

// In these two, an empty list stands for every network of the router.
class BACnetRouterBusyToNetwork final
    : public NetworkMessage<BACnetRouterBusyToNetwork, NetworkMessageType::routerBusyToNetwork,
                            BACnetNetworkListMessage> {
 public:
  static constexpr const char* kCloneFailed = "Not enough memory to clone BACnetRouterBusyToNetwork";

  std::string GetTypeName() const override { return "RouterBusyToNetwork"; }
};

class BACnetRouterAvailableToNetwork final
    : public NetworkMessage<BACnetRouterAvailableToNetwork, NetworkMessageType::routerAvailableToNetwork,
                            BACnetNetworkListMessage> {
 public:
  static constexpr const char* kCloneFailed = "Not enough memory to clone BACnetRouterAvailableToNetwork";

  std::string GetTypeName() const override { return "RouterAvailableToNetwork"; }
};

}  // namespace QVRBACnetStack
