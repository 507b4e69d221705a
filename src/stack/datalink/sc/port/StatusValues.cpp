/*
 * Turns a data link's connection records into the values that its Network Port shows. StatusOf
 * fills in what the connection types share, and the small converters add the peer, address or URI
 * that a type has besides. The list builders read the link without changing it and put live
 * connections ahead of ended ones. Each call builds its list anew, so a caller that asks often
 * should keep the result.
 */
#include "stack/datalink/sc/port/StatusValues.h"

#include "stack/datalink/sc/BACnetDataLinkSC.h"

namespace QVRBACnetStack {
namespace {

template <class Status>
Status StatusOf(const SCConnectionRecord& record) {
  // When the record holds no error, the error and its details stay as the status was constructed.
  Status status;
  status.SetConnectionState(record.state);
  status.SetConnectTimestamp(record.connectTime);
  status.SetDisconnectTimestamp(record.disconnectTime);
  if (record.error) {
    status.SetError(record.error->errorClass, record.error->errorCode);
    status.SetErrorDetails(record.error->details);
  }
  return status;
}

template <class Value, class Record>
void CopyPeer(const Record& record, Value& value) {
  // Serves both connection records and failed requests. An identity that never became known is
  // left unset in the value.
  if (record.peerVmac) value.SetPeerVmac(*record.peerVmac);
  if (record.peerUuid) value.SetPeerUuid(*record.peerUuid);
}

BACnetSCHubFunctionConnection ToHubFunctionConnection(const SCConnectionRecord& record) {
  auto status = StatusOf<BACnetSCHubFunctionConnection>(record);
  status.SetPeerAddress(BACnetHostNPort(0));  // the host does not tell it
  CopyPeer(record, status);
  status.SetAsValid();
  return status;
}

BACnetSCDirectConnection ToDirectConnection(const SCConnectionRecord& record) {
  auto status = StatusOf<BACnetSCDirectConnection>(record);
  status.SetConnectionUri(record.uri);
  CopyPeer(record, status);
  return status;
}

}  // namespace

BACnetSCHubConnection ToHubConnection(const SCConnectionRecord& record) {
  return StatusOf<BACnetSCHubConnection>(record);
}

std::vector<BACnetSCHubFunctionConnection> BuildHubFunctionConnectionStatusList(const BACnetDataLinkSC& link) {
  // Disabling the role hides the history as well as the live peers.
  if (!link.GetHubFunctionRole().IsEnabled()) return {};
  const PeerTable& peers = link.GetHubFunction().GetPeers();
  const std::vector<SCConnectionRecord>& ended = link.GetHubFunction().GetHistory().GetRecords();

  std::vector<BACnetSCHubFunctionConnection> list;
  // Room for both parts at once: 3 peers and 5 ended connections reserve 8 entries, so the list
  // does not grow while it is filled.
  list.reserve(peers.size() + ended.size());
  for (const BACnetSCHubFunctionPeer& peer : peers) list.push_back(ToHubFunctionConnection(peer.ToRecord()));
  for (const SCConnectionRecord& record : ended) list.push_back(ToHubFunctionConnection(record));
  return list;
}

std::vector<BACnetSCDirectConnection> BuildDirectConnectionStatusList(const BACnetDataLinkSC& link) {
  // Either direction is enough to show the list; it is empty only when both are disabled.
  if (!link.IsDirectConnectInitiateEnabled() && !link.GetDirectConnectAcceptRole().IsEnabled()) return {};
  const BACnetSCDirectConnectManager& direct = link.GetDirectConnectManager();
  const BACnetSCWebsocket& initiator = direct.GetInitiator();

  std::vector<BACnetSCDirectConnection> list;
  // An attempt under way is described by its URI alone, with the other fields of the record at
  // their defaults.
  if (initiator.IsConnecting()) list.push_back(ToDirectConnection({.uri = initiator.uri}));
  if (initiator.IsConnectedOrDisconnecting()) list.push_back(ToDirectConnection(direct.DescribeInitiatedConnection()));
  if (const auto& accepted = direct.GetAcceptedConnection()) list.push_back(ToDirectConnection(accepted->ToRecord()));
  for (const SCConnectionRecord& record : direct.GetHistory().GetRecords()) {
    // While the initiator is connecting, its entry above stands for that URI. With ended
    // connections to A and B and a new attempt to B, the list is B connecting, then A. Once the
    // attempt is over, the ended records of B are shown again.
    if (!initiator.IsConnecting() || record.uri != initiator.uri) list.push_back(ToDirectConnection(record));
  }
  return list;
}

std::vector<BACnetSCFailedConnectionRequest> BuildFailedConnectionRequestList(const BACnetDataLinkSC& link) {
  std::vector<BACnetSCFailedConnectionRequest> list;
  for (const SCFailedConnection& failure :
       link.GetHubConnector().GetFailedConnectionLog().GetFailedConnectionRequests()) {
    BACnetSCFailedConnectionRequest& request = list.emplace_back();
    request.SetTimestamp(link.ToLocalTime(failure.time));
    // A failure without a known host keeps the address that the request was constructed with.
    if (!failure.peerHost.empty()) request.SetPeerAddress(BACnetHostNPort(failure.peerHost, failure.peerPort));
    CopyPeer(failure, request);
    request.SetError(failure.error.errorClass, failure.error.errorCode);
    request.SetErrorDetails(failure.error.details);
  }
  return list;
}

}  // namespace QVRBACnetStack
