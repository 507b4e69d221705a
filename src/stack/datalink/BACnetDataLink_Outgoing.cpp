#include "stack/apdu/Pdus.h"
#include "stack/database/BACnetDatabase.h"
#include "stack/datalink/BACnetDataLinkLayer.h"
#include "stack/datalink/OutgoingFrame.h"
#include "stack/encoding/OctetCursor.h"
#include "stack/host/BACnetStackCallbacks.h"
#include "stack/network/BACnetNetworkLayer.h"
#include "stack/transaction/BACnetRespondingStateMachine.h"
#include "stack/transaction/BACnetStackSentConfirmedRequests.h"

namespace QVRBACnetStack {
namespace {

bool IsSegment(const BACnetPDU& apdu) {
  const auto* segmentable = dynamic_cast<const BACnetSegmentablePDU*>(&apdu);
  return segmentable && segmentable->IsSegmented();
}

// A confirmed request, unless an earlier segment of it has opened its transaction already.
bool OpensTransaction(const BACnetPacket& packet) {
  const auto* request = packet.GetAPDUAs<BACnetConfirmedRequestPDU>();
  return request && (!request->IsSegmented() || request->GetSequenceNumber() == 0);
}

SentConfirmedRequestKey KeyOf(const BACnetNetworkParameters& parameters, const BACnetPacket& request) {
  return {request.GetAPDU()->GetInvokeId(), BACnetStackNetworkKey::RecipientOf(parameters, request.GetDataLinkType())};
}

// A frame between local devices has the form of a BACnet/IP Original-Unicast-NPDU. Answers its length, or 0.
size_t EncodeInternalFrame(const BACnetPacket& packet, FrameBuffer& frame) {
  constexpr uint8_t kBvllType = 0x81;
  constexpr size_t kHeaderLength = 4;
  BACnetStackErrorContainer error;
  const size_t length = packet.BACnetPacket::Encode(MutableOctets(frame).subspan(kHeaderLength), error);
  if (length == 0) return 0;
  OctetWriter header(frame);
  header.WriteUInt8(kBvllType);
  header.WriteUInt8(static_cast<uint8_t>(BvllFunction::originalUnicastNpdu));
  header.WriteUInt16(static_cast<uint16_t>(kHeaderLength + length));
  return kHeaderLength + length;
}

// The delivery to a co-hosted device is a step of preparing the packet.
using Preparing = ReportsAs<"QVRBACnetStack::BACnetDataLink::ProcessOutgoingPacket">;

}  // namespace

void BACnetDataLink::TransmitOutgoingPacket(BACnetDBDevice& device, BACnetNetworkParameters& parameters,
                                            BACnetPacket& packet, bool direct) {
  if (!direct) {
    respondingStateMachine_->RunStateMachine({device, *this}, nullptr, parameters, packet);
  } else if (!ProcessOutgoingPacket(&device, parameters, packet)) {
    Log().Error("Failed to process the outgoing packet");
  }
}

bool BACnetDataLink::ProcessClientTsmAnswer(BACnetNetworkParameters& parameters, BACnetPacket& packet) {
  const BACnetDBDevice* device = database_->GetDefaultDevice();
  if (device && device->IsUnconfigured() && packet.IsForbiddenWhileUnconfigured()) {
    Log().Notice("Device [%u] is unconfigured (cl. 19.7): it sends no client transaction answer",
                 device->GetDeviceInstance());
    return true;
  }
  return ProcessOutgoingPacket(nullptr, parameters, packet);
}

// Preparing

bool BACnetDataLink::ProcessOutgoingPacket(BACnetDBDevice* device, BACnetNetworkParameters& parameters,
                                           BACnetPacket& packet) {
  if (!callbacks_) return Log().Error("Callbacks does not exist");
  deliveredInternally_ = false;
  if (const uint8_t code = parameters.GetMaxApduLengthAccepted(); code != BACnetNetworkParameters::kNoCode) {
    packet.SetMaxApduLength(BACnetConfirmedRequestPDU::MaxApduLengthEnumToValue(code));
  }
  if (!packet.IsValid()) return Log().Error("Outgoing packet is invalid");
  if (!IsReady()) return Log().Error("Send message callback does not exist");

  BACnetNPDU& npdu = packet.GetNPDU();
  if (!device) {
    if (npdu.IsValid() || npdu.SetFromOnlyNetworkParameters(parameters)) return true;
    return Log().Error("Failed to set the outgoing NPDU from the using just the networkParameters");
  }
  if (device->IsUnconfigured() && packet.IsForbiddenWhileUnconfigured()) {
    Log().Notice("Device [%u] is unconfigured (cl. 19.7): it initiates only Who-Am-I", device->GetDeviceInstance());
    return false;
  }
  if (IsHeldBackByCommunicationControl(*device, packet, *callbacks_)) return false;
  if (!networkLayer_->PrepareOutgoingNPDU(parameters, device, npdu)) {
    return Log().Error("Error occurred when preparing the outgoing NPDU");
  }
  if (npdu.IsNetworkLayerMessage()) return true;

  const BACnetPDU* apdu = packet.GetAPDU();
  if (!apdu) return Log().Error("APDU does not exist");
  if (packet.IsConfirmedRequest() || IsSegment(*apdu)) npdu.SetExpectingReply(true);
  const bool whole = !IsSegment(*apdu) && apdu->GetPDUType() != PduType::segmentAck;
  return !whole || DeliverIfCoHosted(*device, parameters, packet);
}

bool BACnetDataLink::EndExpiredDeviceCommunicationControl(BACnetDBDevice& device,
                                                          const BACnetStackCallbacks& callbacks) {
  if (!device.IsDeviceCommunicationControlActive() || !device.HasDeviceCommunicationControlExpired(callbacks))
    return false;
  device.SetDeviceCommunicationControl(EnableDisable::enable);
  return true;
}

bool BACnetDataLink::IsHeldBackByCommunicationControl(BACnetDBDevice& device, const BACnetPacket& packet,
                                                      const BACnetStackCallbacks& callbacks, const LogSite& site) {
  if (!device.IsDeviceCommunicationInitiationDisabled() || EndExpiredDeviceCommunicationControl(device, callbacks) ||
      !packet.IsForbiddenWhenInitiationDisabled()) {
    return false;
  }
  site.Notice("Device tried to initiate a request when device communication control has disabled initiation");
  return true;
}

// Between the main device and those behind its virtual router. False only when such a delivery fails.
bool BACnetDataLink::DeliverIfCoHosted(BACnetDBDevice& device, const BACnetNetworkParameters& parameters,
                                       BACnetPacket& packet) {
  if (!networkLayer_->IsVirtualRouterEnabled()) return true;
  BACnetNPDU& npdu = packet.GetNPDU();
  if (networkLayer_->IsBetweenVirtualDevices(npdu)) return DeliverInternally(device, parameters, parameters, packet);

  if (networkLayer_->IsFromMainDeviceToVirtualDevice(npdu)) {
    const std::optional<DeviceAddress> own = networkLayer_->GetDataLinkLayer()->GetDeviceAddress(device);
    if (own && !npdu.SetSource(own->network, own->mac.Get())) {
      return Preparing().Error("Failed to set the router device's SNET/SADR for its hosted device");
    }
    BACnetNetworkParameters tracking = parameters;
    tracking.SetConnectionString(BACnetNetworkParameters::GetInternalPeerAddress());
    return DeliverInternally(device, tracking, parameters, packet);
  }

  const bool fromVirtual = npdu.HasSourceSpecifier() && networkLayer_->IsVirtualNetwork(npdu.GetSourceNetwork());
  const bool toVirtual =
      npdu.HasDestinationSpecifier() && networkLayer_->IsVirtualNetwork(npdu.GetDestinationNetwork());
  if (!fromVirtual || toVirtual || !BACnetNetworkParameters::IsInternalPeerAddress(parameters.GetConnectionString())) {
    return true;
  }
  npdu.ClearDestination();
  return DeliverInternally(device, parameters, parameters, packet);
}

bool BACnetDataLink::DeliverInternally(BACnetDBDevice& device, const BACnetNetworkParameters& tracking,
                                       const BACnetNetworkParameters& sending, BACnetPacket& packet) {
  // Segments do not travel this way.
  if (auto* request = packet.GetConfirmedRequestPDU()) request->SetSegmentedResponseAccepted(false);
  FrameBuffer room;
  const Octets frame(room.data(), EncodeInternalFrame(packet, room));
  if (frame.empty()) return Preparing().Error("Failed to encode the message for the co-hosted device");

  bool tracked = false;
  if (!CreateConfirmedRequestTransactionBeforeSend(&device, tracking, packet, frame, tracked, &sending)) {
    return Preparing().Error(
        "Not delivering the confirmed request to the co-hosted device: its transaction could not be tracked");
  }
  deliveredInternally_ = networkLayer_->EnqueueInternalDelivery(frame);
  if (!deliveredInternally_) {
    if (tracked) RemoveSentConfirmedRequest(tracking, packet);
    SetOutgoingRefused();
  }
  return deliveredInternally_;
}

// Sending

bool BACnetDataLink::SendOutgoingPacket(const BACnetNetworkParameters& parameters, BACnetDBDevice* device,
                                        BACnetPacket& packet, bool broadcast) {
  if (!callbacks_) return Log().Error("Callbacks does not exist");
  if (!packet.IsValid()) return Log().Error("Outgoing packet is invalid");
  if (!IsReady()) return Log().Error("Send message callback does not exist");
  const Octets peer = parameters.GetConnectionString();
  if (GetDataLinkType() == DataLinkType::mstp && peer.size() != kMstpMacLength && !(broadcast && peer.empty())) {
    return Log().Error("Not sending: connectionStringLength=[%zu] is not the %zu octet of an MS/TP MAC address",
                       peer.size(), kMstpMacLength);
  }

  FrameBuffer room;
  const Octets frame = EncodeFrame(packet, room);
  if (frame.empty()) return false;
  bool tracked = false;
  if (!CreateConfirmedRequestTransactionBeforeSend(device, parameters, packet, frame, tracked)) {
    return Log().Error("Not sending the confirmed request: its transaction could not be tracked");
  }

  if (WasSentWhole(SendEncodedPacket(frame, peer, broadcast), frame)) return true;
  if (tracked) RemoveSentConfirmedRequest(parameters, packet);
  return false;
}

size_t BACnetDataLink::SendEncodedPacket(Octets frame, Octets connectionString, bool broadcast) {
  return callbacks_->CallbackSendMessageForPort(frame, connectionString, GetNetworkPortInstance(), broadcast);
}

// Tracking

bool BACnetDataLink::CreateConfirmedRequestTransactionBeforeSend(BACnetDBDevice* device,
                                                                 const BACnetNetworkParameters& tracking,
                                                                 const BACnetPacket& packet, Octets frame,
                                                                 bool& created,
                                                                 const BACnetNetworkParameters* sending) {
  created = false;
  if (!OpensTransaction(packet)) return true;
  if (!device) return Log().Error("Cannot track a confirmed request without the sending device");
  created = HandleConfirmedRequest(*device, tracking, packet, frame);
  if (!created) return false;

  const Octets filedUnder = tracking.GetConnectionString();
  if (sending && packet.GetDataLinkType() == DataLinkType::sc && sending->HasScVmac() &&
      !BACnetNetworkParameters::IsInternalPeerAddress(filedUnder) &&
      !std::ranges::equal(filedUnder, sending->GetConnectionString())) {
    database_->GetSentConfirmedRequests().SetRerouteAddress(KeyOf(tracking, packet), sending->GetConnectionString(),
                                                            sending->GetScVmac());
  }
  return true;
}

bool BACnetDataLink::HandleConfirmedRequest(BACnetDBDevice& device, const BACnetNetworkParameters& tracking,
                                            const BACnetPacket& packet, Octets frame) {
  using InsertResult = BACnetStackSentConfirmedRequests::InsertResult;
  if (!callbacks_->CallbackGetSystemTime) {
    return Log().Error(
        "GetSystemTime callback is not set, so cannot handle apdu timeout and retries for confirmed requests");
  }
  const Responder sender(device, *this);
  const std::optional<uint32_t> timeout = sender.GetApduTimeout();
  if (!timeout) return Log().Error("Failed to get the APDU Timeout");
  const std::optional<uint32_t> retries = sender.GetNumberOfApduRetries();
  if (!retries) return Log().Error("Failed to get the Number of APDU Retries");

  BACnetStackSentConfirmedRequests& requests = database_->GetSentConfirmedRequests();
  const SentConfirmedRequestKey key = KeyOf(tracking, packet);
  const InsertResult result =
      requests.InsertRequest(key, frame, {*timeout, static_cast<uint8_t>(std::min<uint32_t>(*retries, UINT8_MAX))},
                             Instant::Now(*callbacks_), GetNetworkPortInstance());
  if (result == InsertResult::recorded) return requests.SetDeviceInstance(key, device.GetDeviceInstance());
  if (result != InsertResult::incomplete) SetOutgoingRefused();
  return Log().Error("Failed to add the confirmed request to the list of sent confirmed requests");
}

void BACnetDataLink::RemoveSentConfirmedRequest(const BACnetNetworkParameters& tracking, const BACnetPacket& packet) {
  if (!packet.IsConfirmedRequest()) return;
  database_->GetSentConfirmedRequests().CompleteRequest(KeyOf(tracking, packet), /*acknowledged=*/false);
}

}  // namespace QVRBACnetStack
