/*
 * Moves the connection to one hub forward by a single step for each call of Run, without waiting
 * inside a step. Run looks at the WebSocket's status first and then at the connection state. Host
 * events and received frames leave their news in the hub's connection record, where the next step
 * finds it. The states that wait share one deadline field, which is set anew before each of them
 * is entered. An attempt that fails before the connection stands is counted and a retry is
 * scheduled, whereas the loss of an established connection is not counted here. The time is fixed
 * at construction, so all comparisons within a step agree.
 */
#include "stack/datalink/sc/connector/BACnetSCInitiatingPeerConnectionSM.h"

#include "stack/datalink/sc/BACnetDataLinkSC.h"
#include "stack/host/BACnetStackCallbacks.h"
#include "stack/log/BACnetStackLog.h"

namespace QVRBACnetStack {
namespace {

using PeerState = BACnetSCInitiatingPeerConnectionState;
using Status = BACnetSCWebsocketStatus;

}  // namespace

void BACnetSCInitiatingPeerConnectionSM::Run() {
  // A WebSocket that has gone overrides the state, so most steps need not check for it. The
  // exception is a failed connect, which OnWebsocketError hands on to AwaitingWebsocket.
  if (hub_.connection.status == Status::closed) return OnWebsocketClosed();
  if (hub_.connection.status == Status::closedWithError) return OnWebsocketError();
  switch (hub_.connection.state) {
    case PeerState::idle:
      return Idle();
    case PeerState::awaitingWebsocket:
      return AwaitingWebsocket();
    case PeerState::awaitingAccept:
      return AwaitingAccept();
    case PeerState::connected:
      return Connected();
    case PeerState::disconnecting:
      return Disconnecting();
  }
}

// The WebSocket is gone: the first steps of Run, whose lines are its own

void BACnetSCInitiatingPeerConnectionSM::OnWebsocketClosed() {
  using Here = ReportsAs<"QVRBACnetStack::BACnetSCInitiatingPeerConnectionSM::Run">;
  // Only a close during an attempt is an error with a retry. After that, the record is reset and
  // the connector is told if this was its hub, but no failed attempt is counted.
  if (hub_.IsConnecting()) {
    Here().Notice("BACnetSC: event=websocket-closed-during-connect websocketUri=%s state=%u", UriForLog().c_str(),
                  static_cast<unsigned>(hub_.connection.state));
    RecordError(ErrorCode::websocketClosedByPeer, "websocket closed during connect attempt");
    return ResetAndRetry();
  }
  connector_.ResetWebsocketRecord(hub_);
  LeaveHub();
}

void BACnetSCInitiatingPeerConnectionSM::OnWebsocketError() {
  using Here = ReportsAs<"QVRBACnetStack::BACnetSCInitiatingPeerConnectionSM::Run">;
  switch (hub_.connection.state) {
    case PeerState::idle:
      // The flag keeps one failure from being counted twice when an error is seen in idle after a
      // retry has already been scheduled.
      if (!hub_.retryScheduled) ScheduleRetry();
      return connector_.ResetWebsocketRecord(hub_);
    case PeerState::awaitingWebsocket:
      return AwaitingWebsocket();  // a failed connect is that state's to handle
    case PeerState::awaitingAccept:
      Here().Notice("BACnetSC: event=websocket-error-awaiting-accept websocketUri=%s errorCode=%u", UriForLog().c_str(),
                    static_cast<unsigned>(hub_.connection.errorCode));
      // Recorded before the reset, because RecordWebsocketError reads the error code from the
      // connection record that the reset works on.
      RecordWebsocketError("websocket error awaiting connect accept");
      return ResetAndRetry();
    case PeerState::connected:
    case PeerState::disconnecting:
      // The connection had already been accepted, so this is not a failed attempt and the back-off
      // count stays as it is.
      RecordWebsocketError("websocket disconnected unexpectedly");
      connector_.DisconnectWebsocket(hub_);
      return LeaveHub();
  }
}

// The states

void BACnetSCInitiatingPeerConnectionSM::Idle() {
  if (connector_.IsConnectedHub(hub_)) {
    Log().Error("Invalid hubConnectionStatus while in Idle state");
    return;
  }
  // Without the callback nothing changes: no attempt is counted and no state is left, so the next
  // step in idle comes back to this point.
  const auto& initiate = link_.GetCallbacks().CallbackInitiateWebsocket;
  if (!initiate) {
    Log().Notice("BACnetSC: event=missing-callback callback=InitiateWebsocket websocketUri=%s", UriForLog().c_str());
    Log().Error("CallbackInitiateWebsocket does not exist, unable to connect to websocket");
    return;
  }

  // Cleared at the start of an attempt, so that a failure of this one can be scheduled and counted
  // again.
  hub_.retryScheduled = false;
  hub_.attemptStartTime = now_;
  // The status is set before the host is called, because the host may report a failure from within
  // the callback. Setting it afterwards would overwrite that report, which the refusal path below
  // reads to find the error code.
  link_.SetWebsocketStatus(hub_, Status::connecting);
  if (initiate(hub_.uri)) {
    // HasDeadlinePassed compares strictly. With a time of 1000 and a timeout of 10 the deadline is
    // 1010, and the first step to time out is one at 1011 or later.
    hub_.connection.deadline = now_ + connector_.GetWebSocketConnectTimeout();
    return link_.SetInitiatingPeerConnectionState(hub_, PeerState::awaitingWebsocket);
  }
  Log().Notice("BACnetSC: event=websocket-initiate-refused websocketUri=%s", UriForLog().c_str());
  const bool hostToldWhy = hub_.connection.status == Status::closedWithError;
  RecordError(hostToldWhy ? hub_.connection.errorCode : ErrorCode::other, "websocket could not be initiated");
  ResetAndRetry();
}

// Called from Run and also from OnWebsocketError, which is how the closedWithError status gets
// here. A connected status is looked at before the deadline, so a WebSocket that opened late but
// before this step is still used.
void BACnetSCInitiatingPeerConnectionSM::AwaitingWebsocket() {
  const ReportingScope scope;
  const Status status = hub_.connection.status;
  if (status == Status::connected) return SendConnectRequest();
  // The host tells why the connect failed, in its own line: the failed connection log keeps it here.
  if (status == Status::closedWithError) {
    const auto errorCode = static_cast<unsigned>(hub_.connection.errorCode);
    Log().Notice("BACnetSC: event=websocket-connect-error websocketUri=%s errorCode=%u", UriForLog().c_str(),
                 errorCode);
    RecordWebsocketError("websocket connect error");
    return ResetAndRetry();
  }
  // The connected and failed cases have been dealt with, so connecting is the only status that may
  // still wait for the deadline.
  if (status != Status::connecting) {
    Log().Error("Invalid websocket state=[%u]", static_cast<unsigned>(status));
    RecordError(ErrorCode::other, "invalid websocket state while awaiting connection", ErrorClass::services);
    return ResetAndRetry();
  }
  if (!HasDeadlinePassed()) return;
  Log().Notice("BACnetSC: event=websocket-connect-timeout websocketUri=%s timeout=%u", UriForLog().c_str(),
               connector_.GetWebSocketConnectTimeout());
  Log().Error("Websocket connect has timed out");
  RecordError(ErrorCode::tcpConnectTimeout, "websocket connect timeout");
  ResetAndRetry();
}

void BACnetSCInitiatingPeerConnectionSM::SendConnectRequest() {
  // Must come before DescribeThisNode, so that the Connect-Request is built after the reserved
  // VMAC has been replaced.
  if (BACnetSCCommon::IsReservedVmac(connector_.GetVmac())) {
    Log().Notice("BACnetSC: event=reserved-local-vmac; using the node's default VMAC before the Connect-Request");
    connector_.SetDefaultVmac();
  }
  BACnetSCConnectRequest request;
  // Kept apart from the other failures: running out of memory leaves the state unchanged and
  // counts no failed attempt, while any other failure ends the attempt and closes the WebSocket.
  bool isOutOfMemory = false;
  const bool isDescribed = link_.DescribeThisNode(request, isOutOfMemory);
  // The step is tried again on the next tick.
  if (isOutOfMemory) {
    Log().Error("Out of memory, failed to create new connectRequest");
    return;
  }
  if (!isDescribed || !connector_.SendRequest(hub_, request)) {
    Log().Error("Failed to set the ConnectRequest");
    RecordError(ErrorCode::other, "connect request send failed");
    return DisconnectAndRetry();
  }
  // The request is out, so the status and the deadline are both renewed for the next state. Until
  // now the deadline held the time limit of the WebSocket connect.
  hub_.connection.connectRequest = BACnetSCConnectRequestStatus::sent;
  hub_.connection.deadline = now_ + connector_.GetConnectTimeout();
  link_.SetInitiatingPeerConnectionState(hub_, PeerState::awaitingAccept);
}

// The hub's answer is seen here only as a changed connectRequest status. While that is still sent,
// the step just waits for the deadline.
void BACnetSCInitiatingPeerConnectionSM::AwaitingAccept() {
  const ReportingScope scope;
  using enum BACnetSCConnectRequestStatus;
  switch (hub_.connection.connectRequest) {
    case sent:
      if (!HasDeadlinePassed()) return;
      Log().Notice("BACnetSC: event=connect-accept-timeout websocketUri=%s timeout=%u", UriForLog().c_str(),
                   connector_.GetConnectTimeout());
      RecordError(ErrorCode::timeout, "connect request accept timeout");
      return DisconnectAndRetry();
    case accepted:
      // The first heartbeat is due a full timeout after the accept, as if the hub had just been
      // heard.
      hub_.connection.heartbeatDue = now_ + connector_.GetHeartbeatTimeout();
      return link_.SetInitiatingPeerConnectionState(hub_, PeerState::connected);
    case refused:
      Log().Notice("BACnetSC: event=connect-request-nak websocketUri=%s status=%u", UriForLog().c_str(),
                   static_cast<unsigned>(refused));
      return DisconnectAndRetry();
    case refusedAsDuplicateVmac:
      return OnDuplicateVmac();
    case none:
      Log().Error("Invalid connectRequestStatus in this state");
      RecordError(ErrorCode::other, "invalid connect request state while awaiting accept", ErrorClass::services);
      return ResetAndRetry();
  }
}

void BACnetSCInitiatingPeerConnectionSM::OnDuplicateVmac() {
  Log().Notice("BACnetSC: event=duplicate-vmac websocketUri=%s", UriForLog().c_str());
  // The other hub knows this node by the VMAC that it now gives up.
  const bool isOnOtherHub = connector_.GetConnectedWebsocket() && !connector_.IsConnectedHub(hub_);
  // The connector is told whether the node is also known to another hub, because the change of
  // VMAC affects that connection too. This hub's WebSocket is closed here only if there is no such
  // other hub. Either way the attempt counts as failed and is retried later.
  connector_.RegenerateVmacAfterDuplicate(isOnOtherHub, now_);
  if (!isOnOtherHub) connector_.DisconnectWebsocket(hub_);
  ScheduleRetry();
}

// A disconnect asked for by the hub comes before any heartbeat work, since the connection is about
// to end anyway.
void BACnetSCInitiatingPeerConnectionSM::Connected() {
  if (hub_.connection.disconnectRequest == BACnetSCDisconnectRequestStatus::completed) {
    BACnetSCDisconnectACK acknowledgement;
    // Uses the message ID that DispatchByFunction stored with the request. If sending fails, the
    // status stays completed and the next step tries again.
    if (connector_.SendMessage(hub_, acknowledgement, hub_.connection.peerDisconnectMessageId)) {
      return connector_.DisconnectWebsocket(hub_);
    }
    Log().Error("Failed to set the DisconnectAck");
    return;
  }

  // Each message from the hub that passes the header check moves this time forward, so only a
  // silent hub gets past this line.
  if (hub_.connection.heartbeatDue >= now_) return;
  // An unanswered heartbeat at this point means a second silent period. With a timeout of 300 and
  // the last message at 1000, the request goes out at 1301, the time moves to 1601, and a step at
  // 1602 gives the hub up.
  if (connector_.sentMessages_.HasSentHeartbeat()) {
    Log().Notice("BACnetSC: event=heartbeat-timeout websocketUri=%s timeout=%u", UriForLog().c_str(),
                 connector_.GetHeartbeatTimeout());
    RecordError(ErrorCode::timeout, "heartbeat ack timeout");
    // The table is shared by the connector's hubs, so a leftover entry would make a later
    // connection look as if its first heartbeat had gone unanswered.
    connector_.sentMessages_.DropSentHeartbeats();
    return StartLocalDisconnection();
  }
  BACnetSCHeartbeatRequest request;
  if (!connector_.SendRequest(hub_, request)) {
    Log().Error("Failed to set the HeartbeatRequest");
    return;
  }
  // Moved only after a successful send, so a heartbeat that could not be sent is tried again at
  // the next step.
  hub_.connection.heartbeatDue = now_ + connector_.GetHeartbeatTimeout();
}

// Ends the connection from this side by asking the hub first and then waiting in disconnecting for
// its answer. If the request cannot be sent there is nothing to wait for, and the WebSocket is
// closed at once.
void BACnetSCInitiatingPeerConnectionSM::StartLocalDisconnection() {
  BACnetSCDisconnectRequest request;
  if (!connector_.SendRequest(hub_, request)) {
    Log().Error("Failed to send the disconnectRequest");
    return connector_.DisconnectWebsocket(hub_);
  }
  hub_.connection.connectRequest = BACnetSCConnectRequestStatus::none;
  hub_.connection.deadline = now_ + connector_.GetDisconnectTimeout();
  link_.SetInitiatingPeerConnectionState(hub_, PeerState::disconnecting);
}

// A step of Run, whose line it is.
void BACnetSCInitiatingPeerConnectionSM::Disconnecting() {
  using Here = ReportsAs<"QVRBACnetStack::BACnetSCInitiatingPeerConnectionSM::Run">;
  // The WebSocket is closed on either of two events: the deadline has passed, or the disconnect
  // status has left none. Only the first is logged.
  if (HasDeadlinePassed()) {
    Here().Notice("BACnetSC: event=disconnect-timeout websocketUri=%s timeout=%u", UriForLog().c_str(),
                  connector_.GetDisconnectTimeout());
  } else if (hub_.connection.disconnectRequest == BACnetSCDisconnectRequestStatus::none) {
    return;
  }
  connector_.DisconnectWebsocket(hub_);
}

// Failing

std::string BACnetSCInitiatingPeerConnectionSM::UriForLog() const { return EscapeForLog(hub_.uri); }

void BACnetSCInitiatingPeerConnectionSM::RecordError(ErrorCode code, const char* details, ErrorClass errorClass) {
  connector_.RecordConnectionError(hub_, SCConnectionError::Of(errorClass, code, details));
}

// Takes the error code from the connection record, so it has to run before that record is reset.
// RecordError is given its code by the caller instead.
void BACnetSCInitiatingPeerConnectionSM::RecordWebsocketError(const char* details) {
  connector_.RecordConnectionError(hub_, SCConnectionError::OfWebsocket(hub_.connection.errorCode, details));
}

void BACnetSCInitiatingPeerConnectionSM::ResetAndRetry() {
  connector_.ResetWebsocketRecord(hub_);
  ScheduleRetry();
}

void BACnetSCInitiatingPeerConnectionSM::DisconnectAndRetry() {
  connector_.DisconnectWebsocket(hub_);
  ScheduleRetry();
}

// The failure is counted first, so that the count given to ScheduleReconnect already includes it.
// The flag then tells OnWebsocketError that idle has its retry.
void BACnetSCInitiatingPeerConnectionSM::ScheduleRetry() {
  hub_.CountFailedAttempt();
  connector_.ScheduleReconnect(now_, hub_.failedAttempts, hub_);
  hub_.retryScheduled = true;
}

// The connector's state changes only if this hub is the one it is connected through. Losing the
// other hub leaves it alone.
void BACnetSCInitiatingPeerConnectionSM::LeaveHub() {
  if (connector_.IsConnectedHub(hub_)) connector_.SetHubConnectorState(SCHubConnectorState::noHubConnection);
}

}  // namespace QVRBACnetStack
