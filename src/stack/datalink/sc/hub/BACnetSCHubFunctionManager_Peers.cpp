// How peers come and go.

#include "stack/datalink/sc/BACnetDataLinkSC.h"
#include "stack/datalink/sc/hub/BACnetSCHubFunctionManager.h"
#include "stack/datalink/sc/messages/BACnetSCBVLCResult.h"
#include "stack/encoding/Allocation.h"
#include "stack/host/BACnetStackCallbacks.h"

namespace QVRBACnetStack {

// Waiting for a Connect-Request

void BACnetSCHubFunctionManager::TrackConnectionAwaitingRequest(std::string_view connectionString) {
  const ReportingScope scope;
  const BACnetStackCallbacks& callbacks = link_->GetCallbacks();
  if (!callbacks.CallbackGetSystemTime) return;
  bool isTracked = false;
  if (!TryAllocate([&] { isTracked = connectWaits_.Track(connectionString, callbacks.Now(), maximumPeers_); })) {
    Log().Error("Out of memory timing a new connection; connection not timed");
    return;
  }
  if (!isTracked)
    Log().Error("Hub function connect wait table is full (%zu); connection not timed", connectWaits_.size());
}

bool BACnetSCHubFunctionManager::ExpireConnectWaitTimers(uint64_t now) {
  const ReportingScope scope;
  const long wait = link_->GetHubConnector().GetConnectTimeout();
  std::vector<std::string> expired;
  if (!TryAllocate([&] { expired = connectWaits_.TakeExpired(now, wait); })) {
    Log().Error("Out of memory expiring the connect waits; they are tried again in the next second");
    return false;
  }
  for (const std::string& connectionString : expired) {
    Log().Error(
        "BACnetSC: event=hub-function-connect-wait-timeout connection=%s - no Connect-Request accepted within %ld "
        "seconds; closing",
        connectionString.c_str(), wait);
    link_->CloseConnection(connectionString);
  }
  return !expired.empty();
}

// Admission

bool BACnetSCHubFunctionManager::ProcessConnectRequest(const BACnetSCConnectRequest& request,
                                                       std::string_view connectionString) {
  // The answer is made first: a node that could not be told that it is admitted is not admitted, and may ask again.
  BACnetSCConnectAccept accept;
  bool isOutOfMemory = false;
  const bool isDescribed = link_->DescribeThisNode(accept, isOutOfMemory);
  if (isOutOfMemory) return Log().Error("Out of memory when creating ConnectAccept");
  switch (UpsertPeer(connectionString, request.GetNode())) {
    case Admission::alreadyAdmitted:
      return true;
    case Admission::tableFull:
      return RefuseConnection(request, connectionString, ErrorClass::resources, ErrorCode::noSpaceToAddListElement,
                              "Hub function peer table full");
    case Admission::duplicate:
      return RefuseConnection(request, connectionString, ErrorClass::communication, ErrorCode::nodeDuplicateVmac,
                              "Hub function duplicate VMAC");
    case Admission::admitted:
      break;
  }
  if (!isDescribed) return Log().Error("Failed to populate ConnectAccept");
  return link_->SendControlMessage(accept, request.GetMessageId(), connectionString);
}

BACnetSCHubFunctionManager::Admission BACnetSCHubFunctionManager::UpsertPeer(std::string_view connectionString,
                                                                             const SCNodeDescription& node) {
  const ReportingScope scope;
  if (peers_.FindByConnection(connectionString)) {
    Log().Error("Hub function ignoring a Connect-Request on an already-connected hub connection");
    return Admission::alreadyAdmitted;
  }
  if (ClashesWithThisNode(node)) return Admission::duplicate;
  const Peer* sameNode = peers_.FindByUuid(node.uuid);
  if (const Peer* sameVmac = peers_.FindByVmac(node.vmac); sameVmac && sameVmac != sameNode) {
    Log().Error("Hub function rejected a duplicate peer VMAC");
    return Admission::duplicate;
  }

  // A node that comes back takes over from its old connection, which it may well have lost unnoticed.
  // Memory that runs out refuses the node as a full table would, a refusal of class resources, and changes nothing.
  std::string oldConnection;
  if (sameNode && !TryAllocate([&] { oldConnection = sameNode->connectionString; })) {
    Log().Error("Out of memory when admitting a peer");
    return Admission::tableFull;
  }
  if (sameNode) {
    SendDisconnectRequestBeforeClosing(oldConnection);
    RemovePeer(oldConnection);
    link_->CloseConnection(oldConnection);
  }
  if (peers_.size() >= maximumPeers_) {
    Log().Error("Hub function reached the configured maximum peer count");
    return Admission::tableFull;
  }
  if (!peers_.Add(connectionString, node, link_->GetLocalTime())) {
    Log().Error("Out of memory when admitting a peer");
    return Admission::tableFull;
  }
  connectWaits_.Remove(connectionString);
  history_.RemovePeer({.peerUuid = node.uuid});
  link_->NoteStatusChange();
  return Admission::admitted;
}

bool BACnetSCHubFunctionManager::ClashesWithThisNode(const SCNodeDescription& node) const {
  const bool hasOurVmac = node.vmac == link_->GetVmac();
  const bool hasOurUuid = node.uuid == link_->GetUuid();
  if (!hasOurVmac && !hasOurUuid) return false;

  if (!hasOurUuid) {
    Log().Error("Hub function rejected a peer claiming this node's VMAC with another UUID");
  } else if (!hasOurVmac) {
    Log().Error("Hub function rejected a peer presenting this node's UUID with another VMAC");
  } else if (!link_->IsOwnHubConnectorAwaitingAccept()) {
    // Every Connect-Accept tells both, and whoever is taken for our own hub connector gets all of this node's traffic.
    Log().Error("Hub function rejected a peer presenting this node's UUID and VMAC while this node is not connecting");
  } else {
    return false;
  }
  return true;
}

bool BACnetSCHubFunctionManager::RefuseConnection(const BACnetSCConnectRequest& request,
                                                  std::string_view connectionString, ErrorClass errorClass,
                                                  ErrorCode errorCode, const char* details) {
  BACnetSCBVLCResult nak;
  const bool sent = nak.SetNak(BvlcFunction::connectRequest, 0, errorClass, errorCode, details)
                        ? link_->SendControlMessage(nak, request.GetMessageId(), connectionString)
                        : Log().Error("Out of memory when creating ConnectRequest NAK");
  const bool isRecorded = TryAllocate([&] {
    link_->GetHubConnector().GetFailedConnectionLog().RecordFailedAcceptedConnection(
        connectionString, request.GetNode(), {errorClass, errorCode, details}, link_->GetCallbacks().Now());
  });
  if (!isRecorded) Log().Error("Out of memory recording a refused connection request");
  CloseUnadmitted(connectionString);
  return sent;
}

// A connection that is refused the one message it may send has nothing left to wait for, and would hold a place in
// the wait table until its time ran out.
bool BACnetSCHubFunctionManager::IsRefusedAdmission(BvlcFunction function, const Peer* sender) {
  return function == BvlcFunction::connectRequest && !sender;
}

void BACnetSCHubFunctionManager::CloseUnadmitted(std::string_view connectionString) {
  connectWaits_.Remove(connectionString);
  link_->CloseConnection(connectionString);
}

// Leaving

// A peer that leaves may close its end right behind its request, before the acknowledgement can reach it: the request
// is handled all the same, since the peer is gone from the table and its connection closed.
bool BACnetSCHubFunctionManager::ProcessDisconnectRequest(const Received& received) {
  RemovePeer(received.connectionString);
  BACnetSCDisconnectACK acknowledgement;
  link_->SendControlMessage(acknowledgement, received.header.messageId, received.connectionString,
                            BACnetDataLinkSC::Delivery::peerMayHaveLeft);
  link_->CloseConnection(received.connectionString);
  return true;
}

bool BACnetSCHubFunctionManager::ProcessWebsocketStatus(std::string_view connectionString,
                                                        BACnetSCWebsocketStatus status, ErrorCode errorCode) {
  const ReportingScope scope;
  if (!peers_.FindByConnection(connectionString) && !connectWaits_.Contains(connectionString)) return false;
  if (status == BACnetSCWebsocketStatus::closed) RemovePeer(connectionString);
  if (status == BACnetSCWebsocketStatus::closedWithError) {
    RemovePeer(connectionString, SCConnectionError::OfWebsocket(errorCode));
  }
  return true;
}

void BACnetSCHubFunctionManager::RemovePeer(std::string_view connectionString, std::optional<SCConnectionError> error) {
  const ReportingScope scope;
  connectWaits_.Remove(connectionString);
  const Peer* peer = peers_.FindByConnection(connectionString);
  if (!peer) return;
  // The peer leaves the table also when its record cannot be kept.
  const bool isRecorded = TryAllocate([&] {
    SCConnectionRecord record = peer->ToRecord();
    record.End(link_->GetLocalTime(), std::move(error));
    history_.Add(std::move(record));
  });
  if (!isRecorded) Log().Error("Out of memory keeping the record of a closed connection");
  peers_.Remove(*peer);
  link_->NoteStatusChange();
}

void BACnetSCHubFunctionManager::DropAllPeers() {
  const ReportingScope scope;
  // The tables are emptied first, since the host may report a close from inside its callback.
  std::vector<std::string> waiting;
  std::vector<std::string> admitted;
  if (!TryAllocate([&] {
        admitted.reserve(peers_.size());
        for (const Peer& peer : peers_) admitted.push_back(peer.connectionString);
        waiting = connectWaits_.TakeAll();
      })) {
    Log().Error("Out of memory dropping the peers; they stay connected");
    return;
  }
  for (const std::string& connectionString : admitted) RemovePeer(connectionString);

  for (const std::string& connectionString : admitted) SendDisconnectRequestBeforeClosing(connectionString);
  for (const std::string& connectionString : admitted) link_->CloseConnection(connectionString);
  for (const std::string& connectionString : waiting) link_->CloseConnection(connectionString);
}

void BACnetSCHubFunctionManager::SendDisconnectRequestBeforeClosing(std::string_view connectionString) {
  const ReportingScope scope;
  BACnetSCDisconnectRequest request;
  if (link_->IsReady() && !link_->SendControlMessage(request, link_->NextMessageId(), connectionString)) {
    Log().Error("Failed to send the Disconnect-Request; closing without it");
  }
}

}  // namespace QVRBACnetStack
