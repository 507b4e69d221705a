#include "stack/datalink/sc/direct/BACnetSCDirectConnectManager.h"

#include "stack/datalink/sc/BACnetDataLinkSC.h"
#include "stack/encoding/Allocation.h"

namespace QVRBACnetStack {
namespace {

using PeerState = BACnetSCInitiatingPeerConnectionState;

}  // namespace

BACnetSCDirectConnectManager::Snapshot BACnetSCDirectConnectManager::TakeSnapshot() const {
  return {accepted_.has_value(), !initiator_.uri.empty(), initiator_.connection, messageIds_};
}

std::string_view BACnetSCDirectConnectManager::FindDirectConnectionUri(const BACnetSCVmac& vmac) const {
  if (IsInitiatorEstablished() && initiator_.peer.vmac == vmac) return initiator_.uri;
  return accepted_ && accepted_->peer.vmac == vmac ? accepted_->connectionString : std::string_view();
}

// The initiated connection

bool BACnetSCDirectConnectManager::IsInitiatorConnected() const {
  const BACnetSCWebsocket::Connection& connection = initiator_.connection;
  return connection.status == BACnetSCWebsocketStatus::connected &&
         connection.connectRequest == BACnetSCConnectRequestStatus::accepted &&
         connection.disconnectRequest == BACnetSCDisconnectRequestStatus::none;
}

bool BACnetSCDirectConnectManager::IsInitiatorEstablished() const {
  return IsInitiatorConnected() && initiator_.IsIn(PeerState::connected);
}

bool BACnetSCDirectConnectManager::IsInitiatorWebsocketLost() const {
  const BACnetSCWebsocketStatus status = initiator_.connection.status;
  return status == BACnetSCWebsocketStatus::closed || status == BACnetSCWebsocketStatus::closedWithError;
}

std::string BACnetSCDirectConnectManager::InitiatorUriForLog() const { return EscapeForLog(initiator_.uri); }

SCConnectionRecord BACnetSCDirectConnectManager::DescribeInitiatedConnection() const {
  return {.uri = initiator_.uri,
          .state = SCConnectionState::connected,
          .connectTime = initiatorConnectTime_,
          .peerVmac = initiator_.peer.vmac,
          .peerUuid = initiator_.peer.uuid};
}

void BACnetSCDirectConnectManager::StopInitiator(ResetKind kind) {
  const ReportingScope scope;
  const SCUriCopy uri(initiator_.uri);
  const bool isOpen = initiator_.connection.status != BACnetSCWebsocketStatus::idle;
  SendDisconnectRequestToInitiatedDirectConnection();
  RecordInitiatedConnectionStatus(std::nullopt);
  ResetInitiator(kind);
  if (isOpen) CloseInitiatorWebsocket(uri);
}

void BACnetSCDirectConnectManager::RecordInitiatedConnectionStatus(std::optional<SCConnectionError> error) {
  const ReportingScope scope;
  if (initiator_.uri.empty()) return;
  // The attempt ends also when its record cannot be kept.
  const bool isRecorded = TryAllocate([&] {
    if (initiator_.IsConnectedOrDisconnecting()) {
      SCConnectionRecord record = DescribeInitiatedConnection();
      record.End(link_->GetLocalTime(), exchange_.localDisconnectReason ? exchange_.localDisconnectReason : error);
      AddToHistory(std::move(record));
    } else if (error) {
      AddToHistory({.uri = initiator_.uri,
                    .state = SCConnectionState::failedToConnect,
                    .connectTime = link_->GetLocalTime(),
                    .error = std::move(error)});
    }
  });
  if (!isRecorded) Log().Error("Out of memory keeping the record of a closed connection");
}

void BACnetSCDirectConnectManager::ResetInitiator(ResetKind kind) {
  const ReportingScope scope;
  const SCUriCopy uri(initiator_.uri);
  const BACnetSCWebsocket::Connection previous = initiator_.connection;
  exchange_ = {};
  if (kind == ResetKind::full) {
    initiator_.Clear();
    reconnects_.Clear();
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

// Both

void BACnetSCDirectConnectManager::SendDisconnectRequestToInitiatedDirectConnection() {
  if (!initiator_.IsIn(PeerState::connected)) return;
  SendDisconnectRequestBeforeClosing(
      initiator_.uri, "initiated",
      Log().Named("QVRBACnetStack::BACnetDataLinkSC::SendDisconnectRequestToInitiatedDirectConnection"));
}

void BACnetSCDirectConnectManager::SendDisconnectRequestToAcceptedDirectConnection() {
  if (!accepted_) return;
  SendDisconnectRequestBeforeClosing(
      accepted_->connectionString, "accepted",
      Log().Named("QVRBACnetStack::BACnetDataLinkSC::SendDisconnectRequestToAcceptedDirectConnection"));
}

void BACnetSCDirectConnectManager::SendDisconnectRequestBeforeClosing(std::string_view connectionString,
                                                                      const char* which, const LogSite& site) {
  BACnetSCDisconnectRequest request;
  if (link_->IsReady() && !link_->SendControlMessage(request, messageIds_.Next(), connectionString)) {
    site.Error("Failed to send the Disconnect-Request; closing the %s direct connection without it", which);
  }
}

void BACnetSCDirectConnectManager::AddToHistory(SCConnectionRecord record) {
  const bool wasInitiated = !record.uri.empty();
  const bool isStillConnected =
      wasInitiated
          ? accepted_ && record.IsSamePeer({.uri = accepted_->connectionString, .peerUuid = accepted_->peer.uuid})
          : IsInitiatorConnected() && record.peerUuid == initiator_.peer.uuid;
  if (!isStillConnected) history_.Add(std::move(record));
}

}  // namespace QVRBACnetStack
