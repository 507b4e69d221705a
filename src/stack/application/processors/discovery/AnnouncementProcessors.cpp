#include "stack/application/processors/discovery/AnnouncementProcessors.h"

#include "stack/database/BACnetDatabase.h"
#include "stack/datalink/BACnetDataLink.h"
#include "stack/host/BACnetStackCallbacks.h"
#include "stack/logic/channels/ExternalWrites.h"
#include "stack/objects/DABTable.h"

namespace QVRBACnetStack {
namespace {

void Bind(BACnetDBDevice& device, uint32_t announced, const BACnetNetworkParameters& sender) {
  const bool isLocalIpv6 = sender.GetDataLinkType() == DataLinkType::ipv6 && sender.GetSourceNetwork() == kLocalNetwork;
  const PeerFields peer{sender.GetConnectionString(), sender.GetNetworkPortInstance(), sender.GetSourceNetwork(),
                        sender.GetSourceAddress()};
  device.GetAddressBindings().UpdateBinding(announced, sender.GetDataLinkType(), peer,
                                            isLocalIpv6 ? sender.GetIpv6Vmac() : Octets{});
}

}  // namespace

void BACnetIAmProcessor::Process(const ServiceContext& context, const BACnetIAmRequest& iAm) {
  if (!context.callbacks.HookIAm) return;
  context.callbacks.HookIAm(iAm.GetIAmDeviceIdentifier(), iAm.GetMaxApduLengthAccepted(),
                            iAm.GetSegmentationSupported(), iAm.GetVendorId(), context.parameters.GetPeerFields());
}

void BACnetIAmProcessor::UpdateAddressBindings(const ServiceContext& context, const BACnetIAmRequest& iAm) {
  if (BACnetNetworkParameters::IsInternalPeerAddress(context.parameters.GetConnectionString())) return;
  const uint32_t announced = iAm.GetIAmDeviceIdentifier();
  Bind(context.device, announced, context.parameters);
  SendPendingExternalWrites(context.device, announced);

  BACnetDatabase& database = context.link.GetDatabase();
  if (&context.device != database.GetDefaultDevice()) return;
  for (BACnetDBDevice& other : database.GetDevices()) {
    if (&other == &context.device || other.GetDeviceInstance() == announced) continue;
    Bind(other, announced, context.parameters);
    if (other.IsUnconfigured() || other.IsDeviceCommunicationInitiationDisabled()) continue;
    SendPendingExternalWrites(other, announced);
  }
}

void BACnetIHaveProcessor::Process(const ServiceContext& context, const BACnetIHaveRequest& iHave) {
  if (!context.callbacks.HookIHave) return;
  const BACnetPrimitiveCharSTRING& name = iHave.GetObjectName();
  context.callbacks.HookIHave(iHave.GetDeviceIdentifier().GetInstance(), iHave.GetObjectIdentifier(),
                              {name.GetValue(), static_cast<uint8_t>(name.GetEncoding())},
                              context.parameters.GetPeerFields());
}

}  // namespace QVRBACnetStack
