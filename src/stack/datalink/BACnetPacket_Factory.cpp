#include "stack/datalink/ipv4/BACnetIPPacket.h"
#include "stack/datalink/ipv6/BACnetIPv6Packet.h"
#include "stack/datalink/mstp/BACnetMSTPPacket.h"
#include "stack/datalink/sc/BACnetSCPacket.h"

namespace QVRBACnetStack {

std::unique_ptr<BACnetPacket> BACnetPacket::CreateForDataLinkType(DataLinkType type) {
  switch (type) {
    case DataLinkType::ipv4:
      return TryMake<BACnetIPPacket>();
    case DataLinkType::mstp:
      return TryMake<BACnetMSTPPacket>();
    case DataLinkType::sc:
      return TryMake<BACnetSCPacket>();
    case DataLinkType::ipv6:
      return TryMake<BACnetIPv6Packet>();
  }
  return nullptr;
}

}  // namespace QVRBACnetStack
