#include "stack/datalink/OutgoingFrame.h"

namespace QVRBACnetStack {

Octets EncodeFrame(const BACnetPacket& packet, MutableOctets room, const LogSite& site) {
  BACnetStackErrorContainer error;
  const size_t length = packet.Encode(room, error);
  if (length == 0) {
    site.Error("Error occurred while encoding the packet, errorType=[%u], errorCode=[%u]",
               static_cast<unsigned>(error.GetKind()), error.GetCode());
  }
  return room.first(length);
}

bool WasSentWhole(size_t sent, Octets frame, const LogSite& site) {
  if (sent == frame.size()) return true;
  return site.Error("Error occurred while sending the encoded packet, sentBytes=[%zu] outBufferLength=[%zu]", sent,
                    frame.size());
}

}  // namespace QVRBACnetStack
