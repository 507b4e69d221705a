// Data options travel with a message for as long as it stays on BACnet/SC (clause 6.6).
#include <algorithm>

#include "stack/datalink/sc/BACnetSCPacket.h"
#include "stack/network/BACnetNetworkLayer.h"

namespace QVRBACnetStack {

// Does nothing unless both ports are BACnet/SC and both packets really are SC packets. The casts
// also cover a context without a received packet. Failures are only logged, so the NPDU itself can
// still go out.
void BACnetNetworkLayer::RelayScHeaderOptions(const RoutingContext& context, const BACnetRouterPort& egress,
                                              BACnetPacket& packet) const {
  if (!physicalRouter_.AreBothBACnetSCPorts(context.ingress.port.portId, egress.portId)) return;
  const auto* received = dynamic_cast<const BACnetSCPacket*>(context.packet);
  auto* outgoing = dynamic_cast<BACnetSCPacket*>(&packet);
  if (!received || !received->GetBVLL() || !outgoing) return;

  BACnetSCBVLL* message = outgoing->GetOrCreateBVLL();
  if (!message) {
    Log().Error("Out of memory creating the BVLL to carry relayed BACnet/SC header options");
    return;
  }
  // Copying stops at the first option that cannot be added; those copied before it stay in the
  // outgoing message.
  const bool copied =
      std::ranges::all_of(received->GetBVLL()->GetDataOptions(),
                          [&](const BACnetSCHeaderOption& option) { return message->AddDataOption(option); });
  if (!copied) Log().Error("Failed to forward a BACnet/SC data option onto egress portId=[%u]", egress.portId);
}

}  // namespace QVRBACnetStack
