#pragma once

#include <utility>

#include "stack/objects/ports/BACnetStackNetworkPortBase.h"

namespace QVRBACnetStack {

// An MS/TP port, which may answer Who-Is for the subordinate nodes on its network.
class BACnetStackNetworkPortMSTP final : public BACnetStackNetworkPortBase {
 public:
  explicit BACnetStackNetworkPortMSTP(const NetworkPortParameters& parameters)
      : BACnetStackNetworkPortBase(NetworkType::mstp, parameters) {}

  static bool IsSubordinateProxyProperty(PropertyId property) {
    return property >= PropertyId::autoSubordinateDiscovery && property <= PropertyId::subordinateProxyEnable;
  }

  // Whether the port's data link can act as a subordinate proxy.
  bool IsSubordinateProxyCapable() const { return proxyCapable_; }
  void SetProxyCapable(bool capable) { proxyCapable_ = capable; }
  bool IsSubordinateProxyEnabled() const { return proxyEnabled_; }
  // Stays off on a port that is not capable.
  void SetSubordinateProxyEnable(bool enable) { proxyEnabled_ = enable && proxyCapable_; }
  bool GetAutoSubordinateDiscovery() const { return autoDiscovery_; }
  void SetAutoSubordinateDiscovery(bool enable) { autoDiscovery_ = enable; }

  void RequestDiscoveryRestart() { discoveryRestartRequested_ = true; }
  bool TakeDiscoveryRestartRequest() { return std::exchange(discoveryRestartRequested_, false); }

 private:
  bool proxyCapable_ = false;
  bool proxyEnabled_ = false;
  bool autoDiscovery_ = false;
  bool discoveryRestartRequested_ = false;
};

}  // namespace QVRBACnetStack
