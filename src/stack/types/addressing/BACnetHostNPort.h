#pragma once

#include "stack/encoding/primitives/BACnetPrimitiveUINT.h"
#include "stack/types/addressing/BACnetHostAddress.h"

namespace QVRBACnetStack {

// A host and a UDP or TCP port. Setting the port makes the value valid; setting the host alone does not.
class BACnetHostNPort : public Constructed<BACnetHostNPort> {
 public:
  static const Schema kSchema;

  BACnetHostNPort() = default;
  // With the host "none".
  explicit BACnetHostNPort(uint16_t port) { SetPort(port); }
  BACnetHostNPort(std::string_view hostName, uint16_t port);
  BACnetHostNPort(Octets ipAddress, uint16_t port);
  // A copy whose host memory could not hold is invalid.
  BACnetHostNPort(const BACnetHostNPort& other) : Constructed(other), host_(other.host_), port_(other.port_) {
    KeepWholeOnly(other);
  }
  BACnetHostNPort& operator=(const BACnetHostNPort& other);

  bool SetHostNone();
  bool SetHostIpAddress(Octets address);
  bool SetHostName(std::string_view name);
  // A host that was never set becomes "none".
  bool SetPort(uint16_t port);

  const BACnetHostAddress& GetHost() const { return host_; }
  uint16_t GetPort() const { return static_cast<uint16_t>(port_.GetValue()); }

 private:
  void KeepWholeOnly(const BACnetHostNPort& other);

  BACnetHostAddress host_;
  BACnetPrimitiveUINT port_;
};

}  // namespace QVRBACnetStack
