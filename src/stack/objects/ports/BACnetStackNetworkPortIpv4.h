#pragma once

#include "stack/objects/ports/BACnetStackNetworkPortBase.h"

namespace QVRBACnetStack {

// A BACnet/IP port. It adds only its mode: the addresses are the host's, and the BBMD tables its data link's.
class BACnetStackNetworkPortIpv4 final : public BACnetStackNetworkPortBase {
 public:
  explicit BACnetStackNetworkPortIpv4(const NetworkPortParameters& parameters, IPMode mode = IPMode::normal);

  PropertyResult GetNetworkPortProperty(const PropertyRead& read) const override;

  IPMode GetBacnetIpMode() const { return mode_; }
  bool SetBacnetIpMode(IPMode mode);

 private:
  IPMode mode_ = IPMode::normal;
};

}  // namespace QVRBACnetStack
