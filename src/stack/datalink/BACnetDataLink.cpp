/*
 * Keeps what a data link of any kind has to remember: the services it works with, the Network Port
 * it serves, the router port it is bound to and what became of its last packet. InitializeServices
 * supplies the services, and the virtual device lookups use them without a test, so they must not
 * run before it or after Reset. Claim and router binding are independent of each other, and
 * StampNetworkParameters copies both into a received frame's parameters.
 */
#include "stack/datalink/BACnetDataLink.h"

#include "stack/database/BACnetDatabase.h"
#include "stack/host/BACnetStackCallbacks.h"
#include "stack/network/BACnetNetworkLayer.h"

namespace QVRBACnetStack {

bool BACnetDataLink::InitializeServices(const BACnetStackCallbacks& callbacks, BACnetDatabase& database,
                                        BACnetNetworkLayer& networkLayer,
                                        BACnetRespondingStateMachine& respondingStateMachine) {
  // Only addresses are kept, so all four services must outlive the link or its next Reset.
  callbacks_ = &callbacks;
  database_ = &database;
  networkLayer_ = &networkLayer;
  respondingStateMachine_ = &respondingStateMachine;
  return true;
}

void BACnetDataLink::Reset() {
  callbacks_ = nullptr;
  database_ = nullptr;
  networkLayer_ = nullptr;
  respondingStateMachine_ = nullptr;
  claim_.reset();
  binding_ = {};
  outgoingRefused_ = sendFailed_ = deliveredInternally_ = false;
}

bool BACnetDataLink::IsReady() const { return callbacks_ && callbacks_->CallbackSendMessageForPort; }

void BACnetDataLink::RenumberDevice(uint32_t oldInstance, uint32_t newInstance) {
  if (claim_ && claim_->deviceInstance == oldInstance) claim_->deviceInstance = newInstance;
}

BACnetDBDevice* BACnetDataLink::FindClaimingDevice() const {
  // Looked up by number at each call, so that no pointer to a deleted device is kept.
  return claim_ && database_ ? database_->GetDBDevice(claim_->deviceInstance) : nullptr;
}

void BACnetDataLink::SetRouterPort(uint8_t portId) {
  if (!binding_.conflicting) binding_.portId = portId;
}

void BACnetDataLink::InvalidateRouterPort() {
  binding_.portId.reset();
  // Makes the loss stick: after SetRouterPort(2) and this call, SetRouterPort(3) leaves the link
  // unbound until ResetRouterPortBinding or Reset.
  binding_.conflicting = true;
}

void BACnetDataLink::StampNetworkParameters(BACnetNetworkParameters& parameters) const {
  parameters.SetNetworkPortInstance(GetNetworkPortInstance());
  if (binding_.portId) parameters.SetRouterPortId(*binding_.portId);
}

bool BACnetDataLink::IsNetworkNumberAnnouncement(const BACnetNPDU& npdu) {
  const NetworkMessageType type = npdu.GetNetworkLayerMessageType();
  return npdu.IsNetworkLayerMessage() &&
         (type == NetworkMessageType::iAmRouterToNetwork || type == NetworkMessageType::networkNumberIs);
}

// Devices behind the virtual router

BACnetDBDevice* BACnetDataLink::FindVirtualDeviceAddressedByNpdu(const BACnetPacket& packet) const {
  const BACnetNPDU& npdu = packet.GetNPDU();
  const std::optional<uint32_t> instance =
      networkLayer_->GetVirtualRouter().FindVirtualDevice(npdu.GetDestinationNetwork(), npdu.GetDestinationAddress());
  return instance ? database_->GetDBDevice(*instance) : nullptr;
}

BACnetDBDevice* BACnetDataLink::FindVirtualDeviceForInternalMessage(const BACnetNetworkParameters& parameters,
                                                                    const BACnetPacket& packet) const {
  // A message from any other peer is not matched against the virtual devices, whatever its NPDU is
  // addressed to.
  if (!BACnetNetworkParameters::IsInternalPeerAddress(parameters.GetConnectionString())) return nullptr;
  return FindVirtualDeviceAddressedByNpdu(packet);
}

bool BACnetDataLink::UpdateVirtualDeviceInstance(uint32_t oldInstance, uint32_t newInstance) {
  // A device that is not behind the virtual router has nothing to update and counts as success;
  // false means that the network layer failed to renumber one that is.
  return !networkLayer_->IsVirtualDevice(oldInstance) ||
         networkLayer_->UpdateVirtualDeviceInstance(oldInstance, newInstance);
}

bool BACnetDataLink::IsVirtualDeviceOnVirtualRouter(uint32_t instance, uint32_t otherInstance) const {
  return networkLayer_->IsVirtualDevice(instance) && networkLayer_->IsVirtualDevice(otherInstance);
}

}  // namespace QVRBACnetStack
