#include "stack/types/addressing/BACnetHostNPort.h"

#include "stack/encoding/codec/Fields.h"

namespace QVRBACnetStack {

// BACnetHostNPort ::= SEQUENCE { host [0] BACnetHostAddress, port [1] Unsigned16 }
constinit const Schema BACnetHostNPort::kSchema{.name = "BACnetHostNPort",
                                                .datatype = Datatype::hostNPort,
                                                .cloneFailed = "not enough memory to clone a HostNPort",
                                                .fields = {
                                                    Context<&BACnetHostNPort::host_>(0, "Host").LoggedAs("host"),
                                                    Context<&BACnetHostNPort::port_>(1, "Port").LoggedAs("port").AtMost(
                                                        UINT16_MAX, "BACnetHostNPort port [%u] exceeds Unsigned16"),
                                                }};

BACnetHostNPort::BACnetHostNPort(std::string_view hostName, uint16_t port) {
  if (!SetHostName(hostName) || !SetPort(port)) Log().Error("Failed to set the host to name");
}

BACnetHostNPort::BACnetHostNPort(Octets ipAddress, uint16_t port) {
  if (!SetHostIpAddress(ipAddress) || !SetPort(port)) Log().Error("Failed to set the host to ipAddress");
}

BACnetHostNPort& BACnetHostNPort::operator=(const BACnetHostNPort& other) {
  if (this == &other) return *this;
  Constructed::operator=(other);
  host_ = other.host_;
  port_ = other.port_;
  KeepWholeOnly(other);
  return *this;
}

void BACnetHostNPort::KeepWholeOnly(const BACnetHostNPort& other) {
  if (other.host_.IsValid() && !host_.IsValid()) SetValid(false);
}

bool BACnetHostNPort::SetHostNone() {
  host_.SetNone();
  TagMembers();
  return true;
}

bool BACnetHostNPort::SetHostIpAddress(Octets address) {
  if (!host_.SetIpAddress(address)) return Log().Error("failed to set the host ipAddress");
  TagMembers();
  return true;
}

bool BACnetHostNPort::SetHostName(std::string_view name) {
  if (!host_.SetHostAddressName(name)) return Log().Error("failed to set the host name");
  TagMembers();
  return true;
}

bool BACnetHostNPort::SetPort(uint16_t port) {
  if (host_.IsNone()) host_.SetNone();
  port_.SetValue(port);
  return MarkValid();
}

}  // namespace QVRBACnetStack
