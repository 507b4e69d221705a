#include "stack/transaction/Responder.h"

#include "stack/database/BACnetDBDevice.h"
#include "stack/datalink/BACnetDataLink.h"
#include "stack/logic/BACnetBusinessLogic.h"
#include "stack/transaction/SegmentationSupport.h"

namespace QVRBACnetStack {
namespace {

std::optional<uint32_t> ReadDeviceProperty(BACnetDBDevice& device, const BACnetDataLink& link, PropertyId property) {
  uint32_t value = 0;
  if (!BACnetBusinessLogic::GetPropertyUInt(link.GetCallbacks(), device, device.GetDeviceIdentifier(), property,
                                            value)) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

uint32_t Responder::GetDeviceInstance() const { return device_->GetDeviceInstance(); }

void Responder::Execute(BACnetPacket& request, BACnetNetworkParameters& parameters, BACnetPacket& outgoing) const {
  BACnetBusinessLogic::ProcessMessage(link_->GetCallbacks(), *device_, request, *link_, parameters, outgoing);
}

bool Responder::Send(BACnetNetworkParameters& parameters, BACnetPacket& packet) const {
  return link_->ProcessOutgoingPacket(device_, parameters, packet);
}

std::unique_ptr<BACnetPDU> Responder::CreateErrorPDU(const BACnetStackErrorContainer& error, ConfirmedService service,
                                                     uint8_t invokeId) {
  return BACnetBusinessLogic::CreateErrorPDU(error, service, invokeId);
}

std::optional<uint32_t> Responder::GetApduTimeout() const {
  return ReadDeviceProperty(*device_, *link_, PropertyId::apduTimeout);
}

uint32_t Responder::GetApduSegmentTimeout() const { return device_->GetApduSegmentTimeout(); }

std::optional<uint32_t> Responder::GetNumberOfApduRetries() const {
  return ReadDeviceProperty(*device_, *link_, PropertyId::numberOfApduRetries);
}

size_t Responder::GetMaxAPDULength(const BACnetNetworkParameters& request) const {
  return BACnetBusinessLogic::GetMaxAPDULength(*device_, link_->GetCallbacks(), link_->GetDataLinkType(),
                                               request.GetMaxApduLengthAccepted());
}

bool Responder::CanReceiveSegments() const { return ReceivesSegments(device_->GetSegmentationSupported()); }

bool Responder::CanTransmitSegments() const { return TransmitsSegments(device_->GetSegmentationSupported()); }

uint32_t Responder::GetMaxSegmentsAccepted() const { return device_->GetMaxSegmentsAccepted(); }

uint32_t Responder::GetMaxSegmentsToTransmit() const { return device_->GetMaxSegmentsToTransmit(); }

uint8_t Responder::GetMaxReceiveWindowSize() const { return device_->GetMaxReceiveWindowSize(); }

uint8_t Responder::GetProposedWindowSize() const { return device_->GetProposedWindowSize(); }

}  // namespace QVRBACnetStack
