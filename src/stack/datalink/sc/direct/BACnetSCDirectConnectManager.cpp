#include "stack/datalink/sc/direct/BACnetSCDirectConnectManager.h"

#include "stack/datalink/sc/BACnetDataLinkSC.h"

namespace QVRBACnetStack {
namespace {

using PeerState = BACnetSCInitiatingPeerConnectionState;

}  // namespace

BACnetSCDirectConnectManager::Snapshot BACnetSCDirectConnectManager::TakeSnapshot() const {
  return {accepted_.has_value(), !initiator_.uri.empty(), initiator_.connection, messageIds_};
}

std::string_view BACnetSCDirectConnectManager::FindDirectConnectionUri(const BACnetSCVmac& vmac) const {
  if (link_->IsDirectConnectInitiateEnabled() && IsInitiatorConnected() && initiator_.IsIn(PeerState::connected) &&
      initiator_.peer.vmac == vmac) {
    return initiator_.uri;
  }
  return accepted_ && accepted_->peer.vmac == vmac ? accepted_->connectionString : std::string_view();
}

// The initiated connection

bool BACnetSCDirectConnectManager::IsInitiatorConnected() const {
  const BACnetSCWebsocket::Connection& connection = initiator_.connection;
  return connection.status == BACnetSCWebsocketStatus::connected &&
         connection.connectRequest == BACnetSCConnectRequestStatus::accepted &&
         connection.disconnectRequest == BACnetSCDisconnectRequestStatus::none;
}

void BACnetSCDirectConnectManager::SetInitiatorPeerState(PeerState state) {
  const PeerState previous = std::exchange(initiator_.connection.state, state);
  link_->EmitBACnetSCStateChange(SCStateMachine::initiatingPeer, previous, state, initiator_.uri);
}

void BACnetSCDirectConnectManager::SetInitiatorStatus(BACnetSCWebsocketStatus status) {
  const BACnetSCWebsocketStatus previous = initiator_.connection.status;
  initiator_.SetStatus(status);
  link_->EmitBACnetSCStateChange(SCStateMachine::websocketStatus, previous, status, initiator_.uri);
}

void BACnetSCDirectConnectManager::StopInitiator(ResetKind kind) {
  const std::string uri = initiator_.uri;
  const bool isOpen = initiator_.connection.status != BACnetSCWebsocketStatus::idle;
  SendDisconnectRequestToInitiatedDirectConnection();
  RecordInitiatedConnectionStatus(std::nullopt);
  ResetInitiator(kind);
  if (isOpen) CloseInitiatorWebsocket(uri);
}

void BACnetSCDirectConnectManager::RecordInitiatedConnectionStatus(std::optional<SCConnectionError> error) {
  if (initiator_.uri.empty()) return;
  if (initiator_.IsIn(PeerState::connected) || initiator_.IsIn(PeerState::disconnecting)) {
    SCConnectionRecord record{.uri = initiator_.uri,
                              .connectTime = initiatorConnectTime_,
                              .peerVmac = initiator_.peer.vmac,
                              .peerUuid = initiator_.peer.uuid};
    record.End(link_->GetLocalTime(), std::move(error));
    AddToHistory(std::move(record));
  } else if (error) {
    AddToHistory({.uri = initiator_.uri,
                  .state = SCConnectionState::failedToConnect,
                  .connectTime = link_->GetLocalTime(),
                  .error = std::move(error)});
  }
}

void BACnetSCDirectConnectManager::ResetInitiator(ResetKind kind) {
  const std::string uri = initiator_.uri;
  const BACnetSCWebsocket::Connection previous = initiator_.connection;
  if (kind == ResetKind::full) {
    initiator_.Clear();
  } else {
    initiator_.ClearConnectionState();
  }
  link_->EmitConnectionCleared(initiator_, previous, uri);
}

void BACnetSCDirectConnectManager::CloseInitiatorWebsocket(std::string_view uri) {
  const bool wasClosing = std::exchange(closingInitiator_, true);
  link_->CloseConnection(uri);
  closingInitiator_ = wasClosing;
}

// The accepted connection

void BACnetSCDirectConnectManager::CloseAcceptedConnection() {
  if (!accepted_) return;
  const std::string connectionString = accepted_->connectionString;
  SendDisconnectRequestToAcceptedDirectConnection();
  ReleaseAcceptedConnection(std::nullopt);
  link_->CloseConnection(connectionString);
}

void BACnetSCDirectConnectManager::CloseSocketsAwaitingRequest() {
  for (const std::string& connectionString : connectWaits_.TakeAll()) link_->CloseConnection(connectionString);
}

void BACnetSCDirectConnectManager::ReleaseAcceptedConnection(std::optional<SCConnectionError> error) {
  if (!accepted_) return;
  SCConnectionRecord record{
      .connectTime = accepted_->connectTime, .peerVmac = accepted_->peer.vmac, .peerUuid = accepted_->peer.uuid};
  record.End(link_->GetLocalTime(), std::move(error));
  accepted_.reset();
  AddToHistory(std::move(record));
}

// Both

void BACnetSCDirectConnectManager::SendDisconnectRequestToInitiatedDirectConnection() {
  if (initiator_.IsIn(PeerState::connected)) SendDisconnectRequestBeforeClosing(initiator_.uri, "initiated");
}

void BACnetSCDirectConnectManager::SendDisconnectRequestToAcceptedDirectConnection() {
  if (accepted_) SendDisconnectRequestBeforeClosing(accepted_->connectionString, "accepted");
}

void BACnetSCDirectConnectManager::SendDisconnectRequestBeforeClosing(std::string_view connectionString,
                                                                      const char* which) {
  BACnetSCDisconnectRequest request;
  if (link_->IsReady() && !link_->SendControlMessage(request, messageIds_.Next(), connectionString)) {
    Log().Error("Failed to send the Disconnect-Request; closing the %s direct connection without it", which);
  }
}

void BACnetSCDirectConnectManager::AddToHistory(SCConnectionRecord record) {
  link_->NoteStatusChange();
  const bool wasInitiated = !record.uri.empty();
  const bool isStillConnected =
      wasInitiated
          ? accepted_ && record.IsSamePeer({.uri = accepted_->connectionString, .peerUuid = accepted_->peer.uuid})
          : IsInitiatorConnected() && record.peerUuid == initiator_.peer.uuid;
  if (!isStillConnected) history_.Add(std::move(record));
}

}  // namespace QVRBACnetStack
