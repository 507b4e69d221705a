/*
 * Extends the shared network port with one stored value, the BACnet/IP mode, and passes reads of
 * other properties on to the base class.
 */
#include "stack/objects/ports/BACnetStackNetworkPortIpv4.h"

#include "stack/objects/ports/PortAnswers.h"

namespace QVRBACnetStack {

BACnetStackNetworkPortIpv4::BACnetStackNetworkPortIpv4(const NetworkPortParameters& parameters, IPMode mode)
    : BACnetStackNetworkPortBase(NetworkType::ipv4, parameters) {
  // A refused mode is only logged, and the port then keeps IPMode::normal.
  if (!SetBacnetIpMode(mode)) Log().Error("failed to set bacnetIpMode");
}

PropertyResult BACnetStackNetworkPortIpv4::GetNetworkPortProperty(const PropertyRead& read) const {
  if (read.property == PropertyId::bacnetIpMode) return AnswerAs<BACnetIPMode>(read, mode_);
  return BACnetStackNetworkPortBase::GetNetworkPortProperty(read);
}

bool BACnetStackNetworkPortIpv4::SetBacnetIpMode(IPMode mode) {
  if (mode > IPMode::bbmd) return Log().Error("invalide bacnetIpMode value");
  mode_ = mode;
  return true;
}

}  // namespace QVRBACnetStack
