// The control messages that the hub connector sends. NPDUs leave through the data link.

#include "stack/datalink/sc/BACnetDataLinkSC.h"
#include "stack/datalink/sc/BACnetSCBVLLValidator.h"
#include "stack/encoding/Allocation.h"

namespace QVRBACnetStack {

namespace {

// The hub connector's one way of handing a control message to the host, by the name that its log lines go by.
using Sending = ReportsAs<"QVRBACnetStack::BACnetSCHubConnector::SendMessageAndTakeOwnership">;

}  // namespace

// Returns true only when the link took the whole encoded message. The caller chooses the ID: an
// answer or a NAK repeats the one it refers to, while a new message needs a fresh one. The message
// is encoded into a fixed buffer on the stack, and an encoded length of zero means failure.
bool BACnetSCHubConnector::SendMessage(const BACnetSCWebsocket& hub, BACnetSCBVLL& message, uint16_t messageId) {
  message.SetMessageId(messageId);
  std::array<uint8_t, kMaxControlMessageLength> buffer;
  BACnetStackErrorContainer error;
  const size_t length = message.Encode(buffer, error);
  if (length == 0) return Sending().Error("Failed to encode the message");
  if (!link_->IsReady()) return Sending().Error("CallbackSendMessageForPort does not exist");

  // Tracked before it goes, so that a request is never out with nothing waiting for its answer.
  const bool isTracked = SentMessageTable::ExpectsAnswer(message.GetFunction());
  // The entry is found again by message ID and holds the address of the hub's websocket record, so
  // that record has to stay in place while the entry exists. If the entry cannot be allocated, the
  // request is not sent at all.
  if (isTracked && !TryAllocate([&] {
        sentMessages_.TrackSentMessage(messageId,
                                       {message.GetFunction(), message.GetDestinationVirtualAddress(), &hub});
      })) {
    return Sending().Error("Out of memory when tracking the BVLC-SC message, which is not sent");
  }
  const size_t sent = link_->SendEncodedPacket({buffer.data(), length}, AsOctets(hub.uri), /*broadcast=*/false);
  // A partial send is a failure too: if 20 of 26 bytes are taken, the entry is removed again, as
  // no answer can be expected.
  if (sent != length) {
    if (isTracked) sentMessages_.UntrackSentMessage(messageId);
    return Sending().Error("Failed to send the BVLC-SC message, sentBytes=[%zu] bufferLength=[%zu]", sent, length);
  }
  return true;
}

// A courtesy to the hub that never holds up the closing: a failure is logged and nothing is
// returned to the caller. A hub that is not in the connected state gets no request.
void BACnetSCHubConnector::SendDisconnectRequestBeforeClosing(const Hub& hub) {
  const ReportingScope scope;
  if (!hub.IsIn(BACnetSCInitiatingPeerConnectionState::connected) || !link_->IsReady()) return;
  BACnetSCDisconnectRequest request;
  if (!SendRequest(hub, request)) Log().Error("Failed to send the Disconnect-Request; closing without it");
}

// Returns true only if a request has just gone out. A return of false may simply mean that it is
// too early to ask for this VMAC again.
bool BACnetSCHubConnector::SendAddressResolutionRequest(const BACnetSCVmac& vmac, uint64_t now) {
  const ReportingScope scope;
  // The entry is removed only if it is still an Address-Resolution, so another kind of request
  // that has since taken the same ID keeps its own entry.
  const auto untrack = [this](std::optional<uint16_t> givenUp) {
    if (givenUp) sentMessages_.UntrackSentMessageIfFunction(*givenUp, BvlcFunction::addressResolution);
  };
  // An overdue request is given up before MayAsk is consulted, so that it does not count as still
  // pending. Its entry in the sent messages goes with it.
  untrack(resolutions_.GiveUpOverdueRequest(vmac, now));
  if (!resolutions_.MayAsk(vmac, now)) return false;
  const BACnetSCWebsocket* hub = GetConnectedWebsocket();
  if (!hub) return Log().Error("HubConnector is not connected to a hub websocket");

  BACnetSCAddressResolution request;
  request.SetDestinationVirtualAddress(vmac);
  if (!SendRequest(*hub, request)) return false;
  std::optional<uint16_t> givenUp;
  // Recording a new resolution can push out another one, whose ID comes back in givenUp and is
  // untracked below. If the allocation fails, givenUp stays empty and nothing is untracked.
  if (!TryAllocate([&] { givenUp = resolutions_.RecordPendingResolution(vmac, request.GetMessageId(), now); })) {
    // Its answer is still taken, since the request is tracked as sent.
    Log().Error("Out of memory when recording the pending Address-Resolution; it may be asked again at once");
  }
  untrack(givenUp);
  return true;
}

// NAKs

bool BACnetSCHubConnector::SendBvlcResultNak(const Hub& hub, const BvlcHeader& refused, const SCRefusal& refusal) {
  // Needs only the header fields, so it also serves frames whose body could not be decoded. The
  // NAK repeats the refused message's ID, by which the sender can match it to its request.
  std::optional<BACnetSCBVLCResult> nak = BACnetSCBVLLValidator::MakeNak(refused.function, refusal);
  if (!nak) return Log().Error("Out of memory when creating BVLC-Result NAK");
  if (!BACnetSCBVLLValidator::AddressNak(*nak, refused.originatingVmac)) return false;
  return SendMessage(hub, *nak, refused.messageId);
}

// The counterpart of SendBvlcResultNak for a decoded message, with a log line that gives the
// reason. It does not itself test for a broadcast or a response; keeping those away is up to the
// caller.
bool BACnetSCHubConnector::SendIncomingOptionNAK(const Hub& hub, const BACnetSCBVLL& refused,
                                                 const SCRefusal& refusal) {
  const ReportingScope scope;
  Log().Error(
      "Rejecting incoming BACnet/SC %s with BVLCResult NAK. messageId=[%u] errorHeaderMarker=[0x%02X] errorClass=[%u] "
      "errorCode=[%u] errorDetails=[%s]",
      GetBvlcFunctionName(refused.GetFunction()), refused.GetMessageId(), refusal.headerMarker,
      static_cast<unsigned>(ErrorClass::communication), static_cast<unsigned>(refusal.code), refusal.details);
  std::optional<BACnetSCBVLCResult> nak = BACnetSCBVLLValidator::MakeNak(refused.GetFunction(), refusal);
  if (!nak) return Log().Error("Out of memory when creating BVLCResult NAK");
  if (!BACnetSCBVLLValidator::AddressNak(*nak, refused.GetOriginatingVirtualAddress())) return false;
  return SendMessage(hub, *nak, refused.GetMessageId());
}

void BACnetSCHubConnector::ClassifyAndSendDecodeFailureNak(const Hub& hub, Octets frame,
                                                           const BACnetStackErrorContainer& error) {
  const ReportingScope scope;
  // Decoding has failed, so the header is read again on its own. Without it there is neither a
  // message ID nor a function to put into a NAK, and the frame can only be dropped.
  const auto header = PeekHeader(frame);
  if (!header) return Log().Notice("Hub connector: discarding BVLC too short to extract header");
  if (header->IsBroadcast()) {
    return Log().Notice("Hub connector: silently discarding malformed broadcast BVLC (no NAK per AB.3.1.5)");
  }
  if (IsResponseFunction(header->function)) {
    return Log().Notice("Hub connector: silently discarding malformed response BVLC (no NAK per AB.2). function=[%u]",
                        static_cast<unsigned>(header->function));
  }
  // ClassifyDecodeFailure turns the header, the frame length and the decoder's error into the
  // refusal that is sent. The result of sending is ignored.
  SendBvlcResultNak(hub, *header, BACnetSCBVLLValidator::ClassifyDecodeFailure(*header, frame.size(), error));
}

}  // namespace QVRBACnetStack
