#include "stack/application/BACnetStackMessageGenerator.h"

#include "stack/apdu/FixedSizePdus.h"
#include "stack/datalink/BACnetDataLink.h"
#include "stack/encoding/Allocation.h"

namespace QVRBACnetStack {

void BACnetStackMessageGenerator::SendSimpleAck(const ServiceContext& request, ConfirmedService service) {
  const auto packet = BACnetPacket::CreateForDataLinkType(request.parameters.GetDataLinkType());
  if (!packet) {
    Log().Error("unable to create an outgoing packet");
    return;
  }
  auto ack = TryMake<BACnetSimpleACKPDU>(service, request.invokeId);
  if (!ack || !packet->InsertAPDUAndTakeOwnership(std::move(ack))) return;
  request.link.TransmitOutgoingPacket(request.device, request.parameters, *packet, /*direct=*/false);
}

}  // namespace QVRBACnetStack
