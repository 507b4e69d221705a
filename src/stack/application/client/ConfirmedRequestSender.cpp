#include "stack/application/client/ConfirmedRequestSender.h"

#include "stack/apdu/BACnetConfirmedRequestPDU.h"
#include "stack/api/BACnetInterface.h"
#include "stack/database/BACnetDatabase.h"
#include "stack/datalink/BACnetDataLinkLayer.h"
#include "stack/datalink/mstp/BACnetMSTPPacket.h"
#include "stack/logic/BACnetBusinessLogic.h"
#include "stack/transaction/BACnetStackSentConfirmedRequests.h"
#include "stack/transaction/SegmentationSupport.h"

namespace QVRBACnetStack {
namespace {

using Pdu = BACnetConfirmedRequestPDU;

// The octets of a segmented answer that we offer to put together.
constexpr uint32_t kMaxReassembledLength = 65000;

LogSite Here(LogSite site = {}) {
  return site.Named("QVRBACnetStack::BACnetInterface::SendConfirmedRequestWithNetworkControl");
}

}  // namespace

SentRequest ConfirmedRequestSender::Send(std::unique_ptr<BACnetConfirmedServiceRequest> request,
                                         std::optional<uint8_t> peerMaxSegments) {
  std::unique_ptr<BACnetPacket> packet = BACnetInterface::PreparePacket(parameters_.GetDataLinkType(), false);
  if (!packet) return Here().Error("Failed to create the outgoing packet");
  std::unique_ptr<Pdu> pdu = BuildPdu(std::move(request));
  if (!pdu) return std::nullopt;

  const uint8_t invokeId = pdu->GetInvokeId();
  const bool fits = pdu->GetEncodedLength() <= packet->GetMaxApduLength();
  if (!fits && !MaySegment(*pdu, packet->GetMaxApduLength(), peerMaxSegments)) {
    if (const auto& hook = stack_.GetCallbacks().HookAbort) {
      hook(invokeId, /*fromServer=*/false, AbortReason::apduTooLong, peer_);
    }
    return std::nullopt;
  }

  packet->InsertAPDUAndTakeOwnership(std::move(pdu));
  if (!(fits ? Transmit(*packet) : SendConfirmedSegmented(std::move(packet)))) return std::nullopt;
  return SentConfirmedRequestKey{invokeId, GetRecipient()};
}

// The request is encoded at once, so that its length is known.
std::unique_ptr<Pdu> ConfirmedRequestSender::BuildPdu(std::unique_ptr<BACnetConfirmedServiceRequest> request) {
  uint32_t acceptedLength = 0;
  if (!BACnetBusinessLogic::GetPropertyUInt(stack_.GetCallbacks(), device_, device_.GetDeviceIdentifier(),
                                            PropertyId::maxApduLengthAccepted, acceptedLength)) {
    return Here().Error("Failed to get the max apdu length accepted property");
  }
  uint32_t maxApduLength = acceptedLength;
  if (parameters_.GetDataLinkType() == DataLinkType::mstp) {
    maxApduLength = std::min<uint32_t>(maxApduLength, BACnetMSTPPacket::kMaxApduLength);
  }
  const uint8_t maxApduCode = Pdu::MaxApduLengthValueToEnum(maxApduLength);
  if (maxApduCode == Pdu::kNoMaxApduCode) return Here().Error("Invalid max apdu length accepted");

  auto pdu = TryMake<Pdu>();
  if (!pdu) return Here().Error("Not enough memory to create pdu");
  const std::optional<uint8_t> invokeId = stack_.GetDatabase().GetInvokeId(GetRecipient());
  if (!invokeId) return Here().Error("Unable to get an invoke id for this confirmed request");
  if (!pdu->SetConfirmedRequestAndTakeControl(maxApduCode, *invokeId, std::move(request))) {
    return Here().Error("Failed to set the confirmed request");
  }
  OfferSegmentedResponse(*pdu, acceptedLength);
  if (!pdu->EncodeServiceRequestInMemoryBuffer()) {
    return Here().Error(
        "Could not encode the confirmed request's serviceRequest into the memory buffer for segmenting");
  }
  return pdu;
}

// Counted in the device's own Max_APDU_Length_Accepted, also where the link announces less.
void ConfirmedRequestSender::OfferSegmentedResponse(Pdu& pdu, uint32_t acceptedLength) const {
  if (!ReceivesSegments(device_.GetSegmentationSupported())) return;
  const uint32_t segments = std::min(kMaxReassembledLength / acceptedLength, device_.GetMaxSegmentsAccepted());
  if (segments <= 1) return;
  pdu.SetSegmentedResponseAccepted(true);
  pdu.SetMaxSegmentsAccepted(Pdu::MaxSegmentsAcceptedValueToEnum(segments));
}

bool ConfirmedRequestSender::MaySegment(const Pdu& pdu, uint16_t maxApduLength,
                                        std::optional<uint8_t> peerMaxSegments) const {
  if (peerMaxSegments && pdu.IsTooLongEvenWhenSegmented(maxApduLength, *peerMaxSegments)) {
    return Here().Error(
        "Confirmed request APDU exceeds the maximum transmittable length and cannot be transmitted even when segmented "
        "within the destination's Max_Segments_Accepted - cannot send (135-2024 cl. 5.4.4.1 CannotSend)");
  }
  if (TransmitsSegments(device_.GetSegmentationSupported())) return true;
  return Here().Error(
      "Confirmed request APDU exceeds the maximum transmittable length=[%u] and this device's "
      "Segmentation_Supported=[%u] does not include segmented transmission - not sent",
      maxApduLength, static_cast<unsigned>(device_.GetSegmentationSupported()));
}

// Only the first segment goes out: the peer's Segment-ACK says how many may follow at a time.
bool ConfirmedRequestSender::SendConfirmedSegmented(std::unique_ptr<BACnetPacket> packet) {
  const uint8_t windowSize = device_.GetProposedWindowSize();
  SegmentWindow window;
  BACnetPacket* first = nullptr;
  TryAllocate([&] {
    first = window.segments.emplace(0, packet->CreateSegment(0, packet->GetMaxApduLength(), windowSize))
                .first->second.get();
  });
  if (!first || !Transmit(*first)) {
    LogSite::As("QVRBACnetStack::BACnetInterface::FillWindow")
        .Error("FillWindow: failed to send segment sequenceNumber=[%u]", window.firstSequenceNumber);
    return LogSite::As("QVRBACnetStack::BACnetInterface::SendConfirmedSegmented")
        .Error("Failed to send the first segment of the outgoing confirmed request");
  }
  window.holdsFinalSegment = !first->GetConfirmedRequestPDU()->IsMoreFollows();

  const SentConfirmedRequestKey key{packet->GetAPDU()->GetInvokeId(), GetRecipient()};
  return stack_.GetDatabase().GetSentConfirmedRequests().StartSegmentedRequest(
      key, std::move(packet), std::move(window), windowSize, device_.GetApduSegmentTimeout(),
      Instant::Now(stack_.GetCallbacks()));
}

bool ConfirmedRequestSender::Transmit(BACnetPacket& packet) {
  return stack_.GetDataLinkLayer().ProcessOutgoingPacket(&device_, parameters_, parameters_.GetDataLinkType(), packet,
                                                         peer_.networkPortInstance);
}

// A BACnet/SC link writes the connection that it chose into the parameters, so after sending this is the peer under
// which the request was filed.
BACnetStackNetworkKey ConfirmedRequestSender::GetRecipient() const {
  return BACnetStackNetworkKey::RecipientOf(parameters_, parameters_.GetDataLinkType());
}

}  // namespace QVRBACnetStack
