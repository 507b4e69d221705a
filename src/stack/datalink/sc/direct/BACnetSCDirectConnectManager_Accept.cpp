// The connection that this node accepts: how it comes and goes (Annex AB.6.2.3).

#include "stack/datalink/sc/BACnetDataLinkSC.h"
#include "stack/datalink/sc/BACnetSCBVLLValidator.h"
#include "stack/encoding/Allocation.h"
#include "stack/host/BACnetStackCallbacks.h"

namespace QVRBACnetStack {

// Waiting for a Connect-Request

void BACnetSCDirectConnectManager::TrackSocketAwaitingRequest(std::string_view connectionString) {
  const ReportingScope scope;
  if (!link_->GetCallbacks().CallbackGetSystemTime) return;
  bool isTracked = false;
  if (!TryAllocate([&] { isTracked = connectWaits_.Track(connectionString, Now(), kMaxWaitingSockets); })) {
    Log().Error("Out of memory timing a new socket; socket not timed");
    return;
  }
  if (isTracked) return;
  Log().Error("Direct connect connect wait table is full (%u); socket not timed (#4562)", kMaxWaitingSockets);
}

bool BACnetSCDirectConnectManager::ExpireConnectWaitTimers(uint64_t now) {
  const ReportingScope scope;
  const long wait = GetSettings().GetConnectTimeout();
  std::vector<std::string> expired;
  if (!TryAllocate([&] { expired = connectWaits_.TakeExpired(now, wait); })) {
    Log().Error("Out of memory expiring the connect waits; they are tried again in the next second");
    return false;
  }
  for (const std::string& connectionString : expired) {
    Log().Notice(
        "BACnetSC: event=direct-connect-accept-connect-wait-timeout socket=%s - no Connect-Request within %ld seconds; "
        "closing (AB.6.2.3, #4562)",
        connectionString.c_str(), wait);
    link_->CloseConnection(connectionString);
  }
  return !expired.empty();
}

void BACnetSCDirectConnectManager::CloseSocketsAwaitingRequest() {
  const ReportingScope scope;
  std::vector<std::string> waiting;
  if (!TryAllocate([&] { waiting = connectWaits_.TakeAll(); })) {
    Log().Error("Out of memory closing the sockets that await a Connect-Request; their waits close them");
    return;
  }
  for (const std::string& connectionString : waiting) link_->CloseConnection(connectionString);
}

// Admission

bool BACnetSCDirectConnectManager::ProcessConnectRequest(const Received& received, const SCNodeDescription& node) {
  if (IsAcceptedConnectionSocket(received.connectionString)) {
    Log().Error("Direct connect accept mode discarding a Connect-Request on the already connected socket=[%s]",
                accepted_->connectionString.c_str());
    return true;
  }
  if (IsDuplicateVmac(node)) return RefuseDuplicateVmac(received);
  BACnetSCConnectAccept accept;
  bool isOutOfMemory = false;
  if (!link_->DescribeThisNode(accept, isOutOfMemory)) {
    return isOutOfMemory ? Log().Error("Out of memory when creating ConnectAccept")
                         : Log().Error("Failed to populate ConnectAccept");
  }

  // Before anything changes, so that memory that runs out leaves every connection as it was.
  std::string connectionString;
  if (!TryAllocate([&] { connectionString = received.connectionString; })) {
    return Log().Error("Out of memory when accepting the direct connection");
  }

  // Two nodes keep one connection between them: the newer.
  if (IsInitiatorEstablished() && initiator_.peer.uuid == node.uuid && !SendDisconnectRequest()) {
    return Log().Error("Failed to disconnect the initiated direct connection before accepting the replacement peer");
  }
  if (accepted_) ReplaceAcceptedConnection(node);

  accepted_ = {std::move(connectionString), node, link_->GetLocalTime()};
  connectWaits_.Remove(received.connectionString);
  history_.RemovePeer(accepted_->ToRecord());
  return ReplyTo(received, std::move(accept));
}

bool BACnetSCDirectConnectManager::IsDuplicateVmac(const SCNodeDescription& node) const {
  const auto clashes = [&](const auto& other) { return other.vmac == node.vmac && other.uuid != node.uuid; };
  const BACnetSCHubFunctionPeer* hubPeer = link_->GetHubFunction().GetPeers().FindByVmac(node.vmac);
  return node.vmac == link_->GetVmac() || (hubPeer && clashes(*hubPeer)) ||
         (IsInitiatorConnected() && clashes(initiator_.peer)) || (accepted_ && clashes(accepted_->peer));
}

bool BACnetSCDirectConnectManager::RefuseDuplicateVmac(const Received& received) {
  // A Connect-Request is neither a broadcast nor a response: it always gets its NAK.
  const bool sent = BACnetSCBVLLValidator::SendResultNak(
      *link_, received.message, {ErrorCode::nodeDuplicateVmac, "Direct connect duplicate VMAC"},
      received.connectionString,
      BACnetSCBVLLValidator::NakNoMemory{"Out of memory when creating direct-connect ConnectRequest NAK", LogSite()});
  Log().Error("Direct connect rejected a duplicate peer VMAC");
  CloseAcceptedSocket(received.connectionString);
  return sent;
}

void BACnetSCDirectConnectManager::ReplaceAcceptedConnection(const SCNodeDescription& successor) {
  // Taken rather than copied, since the record is released below.
  const std::string connectionString = std::move(accepted_->connectionString);
  // A node that comes back has left its old connection, and needs no goodbye there.
  if (accepted_->peer.uuid != successor.uuid) {
    Log().Notice("Direct connect accept mode replacing the accepted connection on socket=[%s]; disconnecting it",
                 connectionString.c_str());
    BACnetSCDisconnectRequest request;
    if (!link_->SendControlMessage(request, messageIds_.Next(), connectionString)) {
      Log().Error(
          "Failed to send the Disconnect-Request to the replaced direct-connect peer; closing its socket anyway");
    }
  }
  ReleaseAcceptedConnection(std::nullopt);
  CloseAcceptedSocket(connectionString);
}

// Leaving

bool BACnetSCDirectConnectManager::ProcessAcceptedWebsocketStatus(std::string_view connectionString,
                                                                  BACnetSCWebsocketStatus status, ErrorCode errorCode) {
  const ReportingScope scope;
  const bool hasError = status == BACnetSCWebsocketStatus::closedWithError;
  const bool isClosed = hasError || status == BACnetSCWebsocketStatus::closed;
  if (!IsAcceptedConnectionSocket(connectionString)) return isClosed && connectWaits_.Remove(connectionString);
  if (!isClosed) return true;

  Log().Notice("BACnetSC: event=direct-connect-accepted-socket-closed socket=[%s] status=%u",
               accepted_->connectionString.c_str(), static_cast<unsigned>(status));
  ReleaseAcceptedConnection(hasError ? std::optional(SCConnectionError::OfWebsocket(errorCode)) : std::nullopt);
  return true;
}

void BACnetSCDirectConnectManager::CloseAcceptedConnection() {
  const ReportingScope scope;
  if (!accepted_) return;
  SendDisconnectRequestToAcceptedDirectConnection();
  // Taken rather than copied, since the record is released below.
  const std::string connectionString = std::move(accepted_->connectionString);
  ReleaseAcceptedConnection(std::nullopt);
  link_->CloseConnection(connectionString);
}

void BACnetSCDirectConnectManager::CloseAcceptedSocket(std::string_view connectionString) {
  const ReportingScope scope;
  connectWaits_.Remove(connectionString);
  if (link_->GetCallbacks().CallbackDisconnectWebsocket) return link_->CloseConnection(connectionString);
  Log().Error("CallbackDisconnectWebsocket does not exist, unable to close the direct-connect socket=[%.*s]",
              static_cast<int>(connectionString.size()), connectionString.data());
}

void BACnetSCDirectConnectManager::ReleaseAcceptedConnection(std::optional<SCConnectionError> error,
                                                             const LogSite& site) {
  if (!accepted_) return;
  SCConnectionRecord record = accepted_->ToRecord();
  record.End(link_->GetLocalTime(), std::move(error));
  accepted_.reset();
  // The connection is let go of also when its record cannot be kept.
  if (!TryAllocate([&] { AddToHistory(std::move(record)); })) {
    site.Error("Out of memory keeping the record of a closed connection");
  }
}

SCConnectionRecord BACnetSCDirectConnectManager::AcceptedConnection::ToRecord() const {
  return {
      .state = SCConnectionState::connected, .connectTime = connectTime, .peerVmac = peer.vmac, .peerUuid = peer.uuid};
}

}  // namespace QVRBACnetStack
