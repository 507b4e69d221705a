// Judging a frame on a direct connection of either kind, and acting on it.

#include "stack/datalink/sc/BACnetDataLinkSC.h"
#include "stack/datalink/sc/BACnetSCBVLLValidator.h"
#include "stack/encoding/Allocation.h"

namespace QVRBACnetStack {
namespace {

namespace Validator = BACnetSCBVLLValidator;

// Takes a frame from a direct-connect socket through decoding, address checks and format checks,
// then hands it to the handler of the mode its socket belongs to. A check returns an empty
// optional to let the frame pass, or a result that ends its processing there. Both modes share
// ServeRequest. The initiate side does not move the connection's state itself: it writes request
// statuses, pending message ids and the refusal into initiator_ and exchange_, and the state
// machine reads them at its next loop call. The accept side acts on accepted_ at once.
constexpr BACnetDataLinkSC::DeliveryTexts kInitiateModeTexts{
    .npduFailed = "Error occurred when processing the NPDU for direct connect initiate mode",
    .replyNotSent = "Failed to send the direct connect initiator network-layer response"};
constexpr BACnetDataLinkSC::DeliveryTexts kAcceptModeTexts{
    .npduFailed = "Error occurred when processing the NPDU for direct connect accept mode",
    .replyNotSent = "Failed to send the direct connect network-layer response"};

}  // namespace

// The result tells how the last step went, not whether the frame was acceptable: one that cannot
// be decoded still gives true.
bool BACnetSCDirectConnectManager::ProcessIncomingPacket(Octets frame, std::string_view connectionString) {
  const ReportingScope scope;
  const bool isInitiated = link_->IsInitiatorConnection(connectionString);
  // A socket that is neither the initiator's nor the accepted one has yet to get a Connect-Request
  // accepted. It is noted before the decoding, which may fail and return early.
  if (!isInitiated && !IsAcceptedConnectionSocket(connectionString)) TrackSocketAwaitingRequest(connectionString);

  BACnetSCPacket packet;
  packet.SetKeepUndecodedContent(true);
  BACnetStackErrorContainer error;
  const size_t decodedLength = packet.Decode(frame, error);
  if (decodedLength == 0) {
    Log().Error("Error occurred when decoding the packet for direct connect accept mode; classifying failure");
    Validator::ClassifyAndSendDecodeFailureNAK(*link_, frame, connectionString, error);
    return true;
  }

  // A copy, so it stays valid while a handler releases accepted_ or changes initiator_. With no
  // accepted connection it is a default description.
  const SCNodeDescription peer = isInitiated ? initiator_.peer : accepted_ ? accepted_->peer : SCNodeDescription();
  const Received received{frame, packet, *packet.GetBVLL(), connectionString, peer, isInitiated};
  // Addresses come first, so a frame meant for another VMAC is dropped without a NAK about its
  // options or trailing bytes.
  if (const auto result = CheckAddresses(received)) return *result;
  if (const auto result = CheckFormat(received, decodedLength)) return *result;
  return isInitiated ? ProcessInitiateModeMessage(received) : ProcessAcceptModeMessage(received);
}

// The checks

bool BACnetSCDirectConnectManager::Refuse(const Received& received, const SCRefusal& refusal,
                                          const char* discardNotice) const {
  // A NAK to a response could set two nodes answering each other, and a NAK to a broadcast could
  // come from many receivers at once. Such a frame is dropped, without a log line here if the
  // caller gave no notice.
  if (!Validator::IsBroadcastOrResponse(received.message)) {
    return Validator::SendResultNak(*link_, received.message, refusal, received.connectionString);
  }
  return !discardNotice || Validator::Discard(discardNotice);
}

std::optional<bool> BACnetSCDirectConnectManager::CheckAddresses(const Received& received) const {
  const BACnetSCBVLL& message = received.message;
  const auto function = static_cast<unsigned>(message.GetFunction());
  if (Validator::CarriesForbiddenVirtualAddress(message)) {
    Log().Error("Direct-connect received BVLC with unexpected Virtual Address. function=[%u] controlFlags=[0x%02X]",
                function, message.GetControlFlags());
    return Refuse(received, Validator::kForbiddenVirtualAddress,
                  "Silently discarding direct-connect BVLC with unexpected Virtual Address because it is a broadcast "
                  "or response message");
  }
  if (Validator::IsBroadcast(message)) {
    return Validator::Discard("Silently discarding direct-connect BVLC with broadcast destination VMAC per AB.4.2.2");
  }
  // An absent destination means the node at the other end of the connection, so it passes; one
  // that is given must be this node's own VMAC.
  if (const auto& destination = message.GetDestinationVirtualAddress();
      destination && destination != link_->GetVmac()) {
    return Validator::Discard("Silently discarding direct-connect BVLC addressed to a different VMAC");
  }
  const auto& origin = message.GetOriginatingVirtualAddress();
  // An absent origin passes, as the connection already identifies the peer. The second test is for
  // an origin equal to the default VMAC, which would match a peer description not yet filled in
  // and so get past the first test.
  if (origin && (origin != received.peer.vmac || origin == BACnetSCVmac{})) {
    Log().Error(
        "Discarding direct-connect BVLC function=[%u]: Originating-Virtual-Address is not the connection peer's VMAC "
        "(#3720)",
        function);
    return true;
  }
  return std::nullopt;
}

// The first fault found decides the answer, so a frame with both reserved flags and trailing bytes
// draws one NAK, about the flags.
std::optional<bool> BACnetSCDirectConnectManager::CheckFormat(const Received& received, size_t decodedLength) const {
  const BACnetSCBVLL& message = received.message;
  const auto function = static_cast<unsigned>(message.GetFunction());
  if (Validator::HasDataOptionsNotAllowed(message)) {
    Log().Error("Direct-connect received BVLC function=[%u] carrying Data Options, which shall be absent for it",
                function);
    return Refuse(received, Validator::kDataOptionsNotAllowed);
  }
  if (Validator::HasReservedControlFlags(message)) {
    Log().Error("Direct-connect received BVLC with reserved control flags set. function=[%u] controlFlags=[0x%02X]",
                function, message.GetControlFlags());
    return Refuse(received, Validator::kReservedControlFlags,
                  "Silently discarding direct-connect BVLC with reserved control flags because it is a broadcast or "
                  "response message");
  }
  // A decode that used 10 bytes of a 14-byte frame leaves 4 over. That is a fault just for the
  // functions RejectsTrailingData picks out; with others the frame goes on to the next check.
  if (decodedLength < received.frame.size() && RejectsTrailingData(message.GetFunction())) {
    Log().Error("Direct-connect received BVLC with unexpected trailing data: function=[%u] decoded=[%zu] buffer=[%zu]",
                function, decodedLength, received.frame.size());
    return Refuse(received, Validator::kTrailingData);
  }
  const auto refusal =
      Validator::CheckDestinationOptions(message, GetSettings().Allows(SCCompatibility::acceptDeviceWithoutHello));
  if (!refusal) return std::nullopt;
  Log().Error("Direct-connect refused BVLC function=[%u]: %s (headerMarker=[0x%02X])", function, refusal->details,
              refusal->headerMarker);
  return Refuse(received, *refusal,
                "Silently discarding broadcast or response BVLC with refused destination options, no NAK sent");
}

// Both modes

std::optional<bool> BACnetSCDirectConnectManager::ServeRequest(const Received& received) {
  // An empty result leaves the function to the handler of the mode. Both callers test first that a
  // connection stands, and that is not tested again here.
  const BACnetSCBVLL& message = received.message;
  switch (message.GetFunction()) {
    case BvlcFunction::encapsulatedNpdu: {
      // The peer's VMAC is taken from the connection, since the frame may leave its origin out.
      auto parameters = link_->MakeReceiveParameters(message, received.connectionString, received.peer.vmac);
      return link_->DeliverNpdu(received.packet, received.frame, parameters, received.peer.helloCapabilities,
                                received.isInitiated ? kInitiateModeTexts : kAcceptModeTexts);
    }
    case BvlcFunction::addressResolution:
      return link_->AnswerAddressResolution(message, received.connectionString);
    case BvlcFunction::advertisementSolicitation:
      return link_->AnswerAdvertisementSolicitation(message, received.connectionString);
    case BvlcFunction::heartbeatRequest:
      return ReplyTo(received, BACnetSCHeartbeatACK());
    default:
      return std::nullopt;
  }
}

bool BACnetSCDirectConnectManager::ReplyTo(const Received& received, BACnetSCBVLL&& answer) const {
  // The answer repeats the request's message id, by which the other side can pair the two, as
  // TakeIfPending does for answers that arrive here.
  return link_->SendControlMessage(answer, received.message.GetMessageId(), received.connectionString);
}

// Initiate mode

bool BACnetSCDirectConnectManager::ProcessInitiateModeMessage(const Received& received) {
  const BACnetSCBVLL& message = received.message;
  if (message.As<BACnetSCHeartbeatACK>() && message.GetMessageId() == exchange_.heartbeatId)
    exchange_.heartbeatId = kNoMessageId;
  // While no heartbeat is outstanding, a frame that got this far shows the peer to be alive and
  // moves the next heartbeat back. With one outstanding, other traffic does not: the date set by
  // SendHeartbeatRequest stands until the ACK with the matching id.
  if (exchange_.heartbeatId == kNoMessageId) PostponeHeartbeat();

  // Results and the Connect-Accept are handled ahead of the gate below, because they are what
  // settles the wait for the connection; behind it they would be discarded.
  if (const auto* result = message.As<BACnetSCBVLCResult>()) {
    ProcessBVLCResult(*result);
    return true;
  }
  if (const auto* accept = message.As<BACnetSCConnectAccept>()) {
    ProcessConnectAccept(*accept);
    return true;
  }
  // The request status is tested beside the state because the state moves to connected at a later
  // loop call. A frame that arrives in between, after the accept, is let through.
  if (!initiator_.IsConnectedOrDisconnecting() &&
      initiator_.connection.connectRequest != BACnetSCConnectRequestStatus::accepted) {
    Log().Error(
        "Direct connect initiate mode discarding BVLC function=[%u] received before the Connect-Accept: state=[%u]",
        static_cast<unsigned>(message.GetFunction()), static_cast<unsigned>(initiator_.connection.state));
    return true;
  }

  if (const auto result = ServeRequest(received)) return *result;
  if (message.As<BACnetSCDisconnectRequest>()) {
    // RunConnected reads this status at a later loop call and closes the websocket then, which
    // leaves the ACK time to go out first.
    initiator_.connection.disconnectRequest = BACnetSCDisconnectRequestStatus::completed;
    return ReplyTo(received, BACnetSCDisconnectACK());
  }
  if (message.As<BACnetSCDisconnectACK>()) ProcessDisconnectAck(message.GetMessageId());
  if (const auto* advertisement = message.As<BACnetSCAdvertisement>())
    initiator_.SetAdvertisedPeerStatus(*advertisement);
  return true;
}

// Pairs an answer with its request and uses the id up. With 7 pending, an answer 7 gives true and
// clears it, so a repeated 7 gives false. The test for kNoMessageId keeps an answer that carries
// that very value from matching when nothing is pending.
bool BACnetSCDirectConnectManager::TakeIfPending(uint16_t& pendingId, uint16_t messageId) {
  if (pendingId == kNoMessageId || pendingId != messageId) return false;
  pendingId = kNoMessageId;
  return true;
}

void BACnetSCDirectConnectManager::ProcessBVLCResult(const BACnetSCBVLCResult& result) {
  const BvlcFunction function = result.GetResultForFunction();
  const bool isForConnect = function == BvlcFunction::connectRequest;
  // A result for another function changes nothing: a NAK to a heartbeat, for one, leaves
  // heartbeatId pending until RunConnected times it out.
  if (!isForConnect && function != BvlcFunction::disconnectRequest) return;
  // A reference, so that TakeIfPending clears the member of exchange_ itself. After a mismatch it
  // still holds the expected id for the log line.
  uint16_t& pendingId = isForConnect ? exchange_.connectId : exchange_.disconnectId;
  if (!TakeIfPending(pendingId, result.GetMessageId())) {
    Log().Error("Ignoring direct-connect BVLCResult for unexpected %s messageId=[%u] pendingMessageId=[%u]",
                GetBvlcFunctionName(function), result.GetMessageId(), pendingId);
    return;
  }
  if (!result.IsNak()) return;

  Log().Error("Received direct-connect BVLCResult NAK. %s", Validator::DescribeNak(result).c_str());
  // Kept for the state machine, which passes it on as the error when it ends the attempt. It is
  // stored before the status that makes the state machine look for it.
  exchange_.refusal = Validator::ErrorOfNak(result, isForConnect ? "connect request NAK" : kDisconnectNakDetails);
  if (isForConnect) return initiator_.SetConnectRequestRefused(result.GetErrorCode());
  initiator_.connection.disconnectRequest = BACnetSCDisconnectRequestStatus::refused;
}

void BACnetSCDirectConnectManager::ProcessConnectAccept(const BACnetSCConnectMessage& accept) {
  // The state is tested first, so an accept that comes in another state leaves connectId as it is.
  if (!initiator_.IsIn(BACnetSCInitiatingPeerConnectionState::awaitingAccept) ||
      !TakeIfPending(exchange_.connectId, accept.GetMessageId())) {
    return Log().Notice(
        "Ignoring a direct-connect ConnectAccept that answers no pending ConnectRequest: messageId=[%u] "
        "pendingMessageId=[%u] state=[%u]",
        accept.GetMessageId(), exchange_.connectId, static_cast<unsigned>(initiator_.connection.state));
  }
  initiator_.SetConnectionProperties(accept.GetNode());
  initiatorConnectTime_ = link_->GetLocalTime();
  // Without memory for the whole record, the peer's records go by its UUID alone.
  if (!TryAllocate([&] { history_.RemovePeer(DescribeInitiatedConnection()); })) {
    history_.RemovePeer({.peerUuid = initiator_.peer.uuid});
  }
}

void BACnetSCDirectConnectManager::ProcessDisconnectAck(uint16_t messageId) {
  if (!TakeIfPending(exchange_.disconnectId, messageId)) {
    Log().Error("Ignoring direct-connect DisconnectACK for unexpected messageId=[%u] pendingMessageId=[%u]", messageId,
                exchange_.disconnectId);
    return;
  }
  initiator_.connection.disconnectRequest = BACnetSCDisconnectRequestStatus::completed;
}

// Accept mode

bool BACnetSCDirectConnectManager::ProcessAcceptModeMessage(const Received& received) {
  const BACnetSCBVLL& message = received.message;
  const auto function = static_cast<unsigned>(message.GetFunction());
  // Taken ahead of the socket test, since this is the message by which a waiting socket can become
  // the accepted one. The handling below the test counts on accepted_ being set.
  if (const auto* request = message.As<BACnetSCConnectRequest>())
    return ProcessConnectRequest(received, request->GetNode());
  if (!IsAcceptedConnectionSocket(received.connectionString)) {
    Log().Error(
        "Direct connect accept mode discarding BVLC function=[%u] from socket=[%.*s]: no Connect-Request has been "
        "accepted on that socket",
        function, static_cast<int>(received.connectionString.size()), received.connectionString.data());
    return true;
  }

  if (const auto result = ServeRequest(received)) return *result;
  if (const auto* advertisement = message.As<BACnetSCAdvertisement>()) {
    accepted_->peer.maximums = advertisement->GetMaximumLengths();
    return true;
  }
  if (message.As<BACnetSCDisconnectRequest>()) {
    // The connection is given up first and the socket closed last, because the ACK still has to
    // travel over it. A failed send does not stop the close, but is reported to the caller.
    ReleaseAcceptedConnection(std::nullopt);
    const bool sent = ReplyTo(received, BACnetSCDisconnectACK());
    CloseAcceptedSocket(received.connectionString);
    return sent;
  }
  Log().Notice("Direct connect accept mode ignoring unsupported BVLL function type=[%u]", function);
  return true;
}

}  // namespace QVRBACnetStack
