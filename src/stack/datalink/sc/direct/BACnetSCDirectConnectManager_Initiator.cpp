// The connection that this node initiates: choosing its peer, and its state machine (Annex AB.6.2.2).

#include <ctime>

#include "stack/datalink/sc/BACnetDataLinkSC.h"
#include "stack/encoding/Allocation.h"
#include "stack/host/BACnetStackCallbacks.h"

namespace QVRBACnetStack {
namespace {

using PeerState = BACnetSCInitiatingPeerConnectionState;
using Status = BACnetSCWebsocketStatus;

// Points the initiator at one peer URI at a time and drives that connection from idle through
// websocket, handshake and heartbeats to its end. PrepareInitiator and StartDirectConnectAttempt
// choose the URI; LoopInitiator then does the connecting, one state handler per call. The handlers
// read the websocket status and the request statuses that incoming frames leave in initiator_ and
// exchange_. An attempt that ends goes through EndInitiatorAttempt, which records it, resets the
// initiator and leaves a wait in reconnects_ that RunIdle observes before it opens another
// websocket.
SCConnectionError CommunicationError(ErrorCode code, const char* details) {
  return SCConnectionError::Of(ErrorClass::communication, code, details);
}

}  // namespace

// Choosing the peer

std::optional<BACnetSCVmac> BACnetSCDirectConnectManager::FindDestinationBehindHub(
    const BACnetNetworkParameters& parameters) const {
  if (!link_->GetHubConnector().IsHubUri(AsText(parameters.GetConnectionString()))) return std::nullopt;
  const auto vmac = IdentityFrom<BACnetSCVmac>(parameters.GetScVmac());
  // A destination that is a peer of this node's own hub function already has a connection here, so
  // no direct one is sought. A missing VMAC gives an empty optional as well.
  return vmac && link_->GetHubFunction().GetPeers().FindByVmac(*vmac) ? std::nullopt : vmac;
}

// May rewrite the connection string in the parameters. Ready lets the caller send to the string as
// it then stands, stillConnecting says that the initiator holds the URI but is not through yet,
// and refused that it is busy with another URI or could not store this one.
BACnetSCDirectConnectManager::Readiness BACnetSCDirectConnectManager::PrepareInitiator(
    BACnetNetworkParameters& parameters) {
  const ReportingScope scope;
  if (const auto destination = FindDestinationBehindHub(parameters)) {
    const std::string_view direct = FindDirectConnectionUri(*destination);
    if (!direct.empty() && !parameters.SetConnectionString(AsOctets(direct))) {
      Log().Error(
          "Failed to rewrite the connection string to the direct connection with the destination VMAC; sending through "
          "the hub");
    }
    // Ready in each case: without a direct connection, or after a failed rewrite, the message goes
    // to the hub.
    return Readiness::ready;
  }

  // Any connection string that no other role knows is a node which the application wants to reach directly.
  const std::string_view target = AsText(parameters.GetConnectionString());
  if (!link_->IsDirectConnectInitiateEnabled() || target.empty()) return Readiness::ready;
  if (!initiator_.HasUri(target)) {
    if (link_->ServesUri(target)) return Readiness::ready;
    if (initiator_.IsActive()) {
      Log().Error("Direct-connect initiator already owns a different websocket uri");
      return Readiness::refused;
    }
    // This stores the URI and opens nothing. The websocket is opened from LoopInitiator, so a call
    // for a new target ends in stillConnecting below until the handshake is done.
    if (!SwitchInitiatorUri(target, "direct-connect")) return Readiness::refused;
  }
  return IsInitiatorEstablished() ? Readiness::ready : Readiness::stillConnecting;
}

// Seeks a shortcut to a node reached through the hub, over several calls: one without a known URI
// asks for it by address resolution, and a later one that finds the answer points the initiator
// there. When a step fails, the hub route remains.
void BACnetSCDirectConnectManager::StartDirectConnectAttempt(const BACnetNetworkParameters& parameters) {
  const ReportingScope scope;
  if (!link_->IsDirectConnectInitiateEnabled()) return;
  const auto destination = FindDestinationBehindHub(parameters);
  if (!destination || !FindDirectConnectionUri(*destination).empty()) return;

  BACnetSCHubConnector& connector = link_->GetHubConnector();
  const std::string_view uri = connector.GetAddressResolutions().GetResolvedUri(*destination);
  if (uri.empty()) {
    connector.SendAddressResolutionRequest(*destination, ClockNow());
    return;
  }
  // Switching to the same URI again would clear an attempt under way.
  if (initiator_.HasUri(uri)) return;
  if (initiator_.IsActive()) {
    return Log().Notice(
        "Direct-connect initiator already owns a different websocket uri; the destination is reached through the hub");
  }
  SwitchInitiatorUri(uri, "resolved direct-connect");
}

// Carries the back-off over a change of peer. If A failed 3 times and the initiator turns to B, A
// is remembered with 3, and Recall brings the 3 back on the return to A. The new URI is the one
// Remember spares, since making room for A could otherwise drop B's entry just before it is
// recalled.
bool BACnetSCDirectConnectManager::SwitchInitiatorUri(std::string_view uri, const char* kind) {
  const ReportingScope scope;
  const bool hadUri = !initiator_.uri.empty();
  // A count that memory cannot keep is lost, and the URI starts again from none.
  if (initiator_.failedAttempts != 0 &&
      !TryAllocate([&] { reconnects_.Remember(initiator_.uri, uri).failedAttempts = initiator_.failedAttempts; })) {
    Log().Error("Out of memory remembering the failed attempts of the direct-connect websocketUri=%s",
                InitiatorUriForLog().c_str());
  }
  initiator_.Clear();
  if (!initiator_.SetWebsocketUri(uri)) {
    return Log().Error("Failed to %s the %s websocket uri", hadUri ? "switch" : "store", kind);
  }
  initiator_.failedAttempts = reconnects_.Recall(uri).failedAttempts;
  return true;
}

// The states

void BACnetSCDirectConnectManager::LoopInitiator(uint64_t now) {
  const ReportingScope scope;
  // Now falls back on this value when the host has no clock callback, so it is set before a
  // handler compares deadlines.
  givenTime_ = now;
  if (initiator_.uri.empty()) return;
  switch (initiator_.connection.state) {
    case PeerState::idle:
      return RunIdle();
    case PeerState::awaitingWebsocket:
      return RunAwaitingWebsocket();
    case PeerState::awaitingAccept:
      return RunAwaitingAccept();
    case PeerState::connected:
      return RunConnected();
    case PeerState::disconnecting:
      return RunDisconnecting();
  }
}

void BACnetSCDirectConnectManager::RunIdle() {
  // No attempt is under way in this state, so a lost websocket is cleaned up without counting a
  // failure.
  if (IsInitiatorWebsocketLost()) ResetInitiator(ResetKind::partial);
  if (initiator_.connection.status == Status::connected) return SendConnectRequest();
  // closingInitiator_ is set while EndInitiatorAttempt is at work, so a host that calls back into
  // the loop from there does not open a new websocket in the middle of it. A deadline of 100 still
  // blocks at 99 and no longer at 100.
  if (closingInitiator_ || reconnects_.Recall(initiator_.uri).deadline > Now()) return;
  const auto& initiate = link_->GetCallbacks().CallbackInitiateWebsocket;
  if (!initiate) {
    Log().Notice("BACnetSC: event=missing-callback callback=InitiateWebsocket websocketUri=%s",
                 InitiatorUriForLog().c_str());
    Log().Error("CallbackInitiateWebsocket does not exist, unable to connect to the direct-connect websocket");
    return;
  }

  // The state comes first, since the host may report from inside its callback.
  const Status previous = initiator_.connection.status;
  link_->SetWebsocketStatus(initiator_, Status::connecting);
  link_->SetInitiatingPeerConnectionState(initiator_, PeerState::awaitingWebsocket);
  initiator_.connection.deadline = Now() + GetSettings().GetWebSocketConnectTimeout();
  if (initiate(initiator_.uri)) {
    return Log().Notice("BACnetSC: event=direct-connect-initiate websocketUri=%s", InitiatorUriForLog().c_str());
  }
  // A host that reported from inside the callback may have moved the state on already, and the
  // roll-back below would overwrite that.
  if (!initiator_.IsIn(PeerState::awaitingWebsocket)) return;
  initiator_.connection.deadline = 0;
  link_->SetInitiatingPeerConnectionState(initiator_, PeerState::idle);
  // The roll-back does not go through EndInitiatorAttempt: no failure is counted and no wait is
  // set, so the next loop call may try again.
  link_->SetWebsocketStatus(initiator_, previous);
}

void BACnetSCDirectConnectManager::RunAwaitingWebsocket() {
  if (IsInitiatorWebsocketLost()) return EndInitiatorAttemptOnWebsocketLoss("websocket connect error");
  // Tested ahead of the deadline, so a websocket that has opened is used even if the loop comes
  // round late.
  if (initiator_.connection.status == Status::connected) return SendConnectRequest();
  if (!HasDeadlinePassed()) return;
  Log().Notice("BACnetSC: event=direct-connect-websocket-connect-timeout websocketUri=%s timeout=%u",
               InitiatorUriForLog().c_str(), GetSettings().GetWebSocketConnectTimeout());
  EndInitiatorAttempt(Ending::aborted, CommunicationError(ErrorCode::tcpConnectTimeout, "websocket connect timeout"));
}

void BACnetSCDirectConnectManager::RunAwaitingAccept() {
  using enum BACnetSCConnectRequestStatus;
  if (IsInitiatorWebsocketLost()) return EndInitiatorAttemptOnWebsocketLoss("websocket error awaiting connect accept");
  const BACnetSCConnectRequestStatus request = initiator_.connection.connectRequest;
  if (request == accepted) {
    // The wait and the count of earlier failures no longer apply to this URI once its peer has
    // accepted.
    reconnects_.Forget(initiator_.uri);
    PostponeHeartbeat();
    return link_->SetInitiatingPeerConnectionState(initiator_, PeerState::connected);
  }
  if (request == refused || request == refusedAsDuplicateVmac) {
    // With an unchanged VMAC the next attempt could meet the same refusal, so the hub connector is
    // told before this attempt ends.
    if (request == refusedAsDuplicateVmac) {
      link_->GetHubConnector().RegenerateVmacAfterDuplicate(/*restartConnections=*/true, Now());
    }
    Log().Notice("BACnetSC: event=direct-connect-connect-request-nak websocketUri=%s status=%u",
                 InitiatorUriForLog().c_str(), static_cast<unsigned>(request));
    return EndInitiatorAttempt(Ending::aborted, exchange_.refusal);
  }
  if (!HasDeadlinePassed()) return;
  Log().Notice("BACnetSC: event=direct-connect-connect-wait-timeout websocketUri=%s timeout=%u",
               InitiatorUriForLog().c_str(), GetSettings().GetConnectTimeout());
  EndInitiatorAttempt(Ending::aborted, CommunicationError(ErrorCode::timeout, "connect request accept timeout"));
}

void BACnetSCDirectConnectManager::RunConnected() {
  if (IsInitiatorWebsocketLost()) return EndInitiatorAttemptOnWebsocketLoss("websocket disconnected with errors");
  if (initiator_.connection.disconnectRequest == BACnetSCDisconnectRequestStatus::completed) {
    // The disconnect is complete and there is no error to record, but the ending is aborted, so it
    // still counts as a failed attempt.
    return EndInitiatorAttempt(Ending::aborted, std::nullopt);
  }
  // With a timeout of 300 and the last frame at 1000, heartbeatDue is 1300 and a call gets past
  // this line from 1301. A request sent then moves it to 1601, so a call at 1602 with the id still
  // pending takes the peer for lost.
  if (initiator_.connection.heartbeatDue >= Now()) return;
  if (exchange_.heartbeatId == kNoMessageId) return SendHeartbeatRequest();

  Log().Notice("BACnetSC: event=direct-connect-heartbeat-timeout websocketUri=%s timeout=%u",
               InitiatorUriForLog().c_str(), GetSettings().GetHeartbeatTimeout());
  exchange_.heartbeatId = kNoMessageId;
  // Kept in exchange_ because the attempt ends in a later call, where the cause would no longer be
  // known.
  exchange_.localDisconnectReason = CommunicationError(ErrorCode::timeout, "heartbeat ack timeout");
  // Sent or not, the connection is now Disconnecting, and that state ends it.
  SendDisconnectRequest();
}

void BACnetSCDirectConnectManager::RunDisconnecting() {
  // The deadline is tested before the websocket in this state, so past it the attempt ends as a
  // timeout even if the websocket was lost too.
  if (HasDeadlinePassed()) {
    Log().Notice("Direct-connect disconnect timeout expired, closing websocket");
    return EndInitiatorAttempt(Ending::aborted, CommunicationError(ErrorCode::timeout, "disconnect ack timeout"));
  }
  if (IsInitiatorWebsocketLost()) return EndInitiatorAttemptOnWebsocketLoss("websocket disconnected with errors");
  const BACnetSCDisconnectRequestStatus request = initiator_.connection.disconnectRequest;
  // An orderly ending counts no failed attempt and keeps the resolved URI. A refused disconnect is
  // treated alike, as the connection is given up either way.
  if (request == BACnetSCDisconnectRequestStatus::completed) return EndInitiatorAttempt(Ending::orderly, std::nullopt);
  if (request != BACnetSCDisconnectRequestStatus::refused) return;
  // Refused also stands for a Disconnect-Request that could not be sent. There may then be no NAK
  // to take the error from, and the general one fills in.
  EndInitiatorAttempt(Ending::orderly,
                      exchange_.refusal.value_or(CommunicationError(ErrorCode::other, kDisconnectNakDetails)));
}

// Its requests

void BACnetSCDirectConnectManager::SendConnectRequest() {
  const ReportingScope scope;
  BACnetSCConnectRequest request;
  bool isOutOfMemory = false;
  if (!link_->DescribeThisNode(request, isOutOfMemory)) {
    if (isOutOfMemory) {
      Log().Error("Out of memory when creating a direct-connect ConnectRequest");
    } else {
      Log().Error("Failed to populate the direct-connect ConnectRequest");
    }
  } else {
    // State, status, deadline and id are all in place before the send, so an answer that arrives
    // from inside it finds its request pending. The change of state is reported after the send has
    // worked.
    const PeerState previous = std::exchange(initiator_.connection.state, PeerState::awaitingAccept);
    initiator_.connection.connectRequest = BACnetSCConnectRequestStatus::sent;
    initiator_.connection.deadline = ClockNow() + GetSettings().GetConnectTimeout();
    exchange_.connectId = messageIds_.Next();
    if (link_->SendControlMessage(request, exchange_.connectId, initiator_.uri)) {
      return link_->EmitBACnetSCStateChange(SCStateMachine::initiatingPeer, previous, PeerState::awaitingAccept,
                                            initiator_.uri);
    }
    // The move to awaitingAccept has not been reported, so it is undone without a report.
    initiator_.connection.state = previous;
  }
  // The state machine's own line, as the attempt it ends is.
  Log()
      .Named("QVRBACnetStack::BACnetSCDirectConnectManager::LoopInitiator")
      .Error("Failed to send the direct-connect ConnectRequest");
  // A request that could not be filled in and one that could not be sent both end here. Ending the
  // attempt sets the reconnect wait, which spaces out the retries.
  EndInitiatorAttempt(Ending::aborted, CommunicationError(ErrorCode::other, "connect request send failed"));
}

void BACnetSCDirectConnectManager::SendHeartbeatRequest() {
  const ReportingScope scope;
  // Moved back before the send, the date serves twice: as the limit for the ACK, and after a
  // failed send as the time of the next try.
  PostponeHeartbeat();
  BACnetSCHeartbeatRequest request;
  exchange_.heartbeatId = messageIds_.Next();
  if (link_->SendControlMessage(request, exchange_.heartbeatId, initiator_.uri)) return;
  // Without this, RunConnected would take a request that was not sent for an unanswered one and
  // disconnect.
  exchange_.heartbeatId = kNoMessageId;
  Log().Error("Failed to send the direct-connect Heartbeat-Request");
}

// False means that the request did not go out, yet the state is disconnecting all the same. The
// status refused then lets RunDisconnecting end the attempt at its next call instead of waiting
// for the deadline.
bool BACnetSCDirectConnectManager::SendDisconnectRequest() {
  const ReportingScope scope;
  exchange_.disconnectId = messageIds_.Next();
  initiator_.connection.disconnectRequest = BACnetSCDisconnectRequestStatus::sent;
  initiator_.connection.connectRequest = BACnetSCConnectRequestStatus::none;
  initiator_.connection.deadline = Now() + GetSettings().GetDisconnectTimeout();
  link_->SetInitiatingPeerConnectionState(initiator_, PeerState::disconnecting);

  BACnetSCDisconnectRequest request;
  if (link_->SendControlMessage(request, exchange_.disconnectId, initiator_.uri)) return true;
  exchange_.disconnectId = kNoMessageId;
  initiator_.connection.disconnectRequest = BACnetSCDisconnectRequestStatus::refused;
  return false;
}

// Ending an attempt

void BACnetSCDirectConnectManager::EndInitiatorAttemptOnWebsocketLoss(const char* errorDetails) {
  const ReportingScope scope;
  std::optional<SCConnectionError> error;
  // A close with an error gives the websocket's own code. A close without one is still an error
  // during the handshake, but on a connection that already stood it leaves the record without an
  // error.
  if (initiator_.connection.status == Status::closedWithError) {
    error = SCConnectionError::OfWebsocket(initiator_.connection.errorCode, errorDetails);
  } else if (initiator_.IsConnecting()) {
    error = CommunicationError(ErrorCode::websocketClosedByPeer, "websocket closed during connect attempt");
  }
  EndInitiatorAttempt(Ending::websocketLost, std::move(error));
}

// The order matters: the status is recorded before the reset, and the failure is counted before
// the timer derives its delay from the count. The close comes last, so a host that calls back from
// it finds the initiator reset and its wait set.
void BACnetSCDirectConnectManager::EndInitiatorAttempt(Ending ending, std::optional<SCConnectionError> error) {
  const ReportingScope scope;
  // The former value is put back at the end, not plain false, so an ending nested in another does
  // not lift the outer one's guard.
  const bool wasClosing = std::exchange(closingInitiator_, true);
  const SCUriCopy uri(initiator_.uri);
  // Read before the reset. A lost websocket needs no close, and an idle one has nothing to close.
  const bool isOpen = ending != Ending::websocketLost && initiator_.connection.status != Status::idle;
  RecordInitiatedConnectionStatus(std::move(error));
  ResetInitiator(ResetKind::partial);
  if (ending != Ending::orderly) {
    initiator_.CountFailedAttempt();
    // The node may have moved: it is asked again.
    link_->GetHubConnector().GetAddressResolutions().ForgetResolvedUri(uri);
  }
  StartReconnectTimeoutTimer();
  if (isOpen) link_->CloseConnection(uri);
  closingInitiator_ = wasClosing;
}

void BACnetSCDirectConnectManager::StartReconnectTimeoutTimer() {
  const ReportingScope scope;
  const unsigned delay = GetSettings().GetReconnectDelay(initiator_.failedAttempts);
  // A delay of 20 at time 1000 stores 1020, and RunIdle opens no websocket before that. If memory
  // runs out, the URI keeps the entry it had, or none.
  if (!TryAllocate([&] { reconnects_.Remember(initiator_.uri) = {Now() + delay, initiator_.failedAttempts}; })) {
    Log().Error("Out of memory remembering the reconnect wait of the direct-connect websocketUri=%s",
                InitiatorUriForLog().c_str());
    return;
  }
  Log().Notice("BACnetSC: event=direct-connect-reconnect-timeout websocketUri=%s attempts=%u seconds=%u",
               InitiatorUriForLog().c_str(), initiator_.failedAttempts, delay);
}

// Time

const BACnetSCNodeSettings& BACnetSCDirectConnectManager::GetSettings() const { return link_->GetHubConnector(); }

// Without a host clock, time stands still between loop calls.
uint64_t BACnetSCDirectConnectManager::Now() const {
  const BACnetStackCallbacks& callbacks = link_->GetCallbacks();
  return callbacks.CallbackGetSystemTime ? callbacks.Now() : givenTime_;
}

// Serves steps that can run outside LoopInitiator, such as an address resolution request, when
// givenTime_ may be old or not yet set.
uint64_t BACnetSCDirectConnectManager::ClockNow() const {
  const BACnetStackCallbacks& callbacks = link_->GetCallbacks();
  return callbacks.CallbackGetSystemTime ? callbacks.Now() : static_cast<uint64_t>(std::time(nullptr));
}

void BACnetSCDirectConnectManager::PostponeHeartbeat() {
  initiator_.connection.heartbeatDue = Now() + GetSettings().GetHeartbeatTimeout();
}

}  // namespace QVRBACnetStack
