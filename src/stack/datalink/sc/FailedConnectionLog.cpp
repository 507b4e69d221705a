/*
 * Turns failed connections of both directions into records and keeps the newest few. Each Record
 * method works out a key for the peer, and AddFailedConnectionRequest uses that key to replace the
 * older record of the same peer. Additions and clearing both move the revision, by which a reader
 * can notice a change.
 */
#include "stack/datalink/sc/FailedConnectionLog.h"

#include "stack/datalink/sc/connector/BACnetSCHubConnectorHelpers.h"

namespace QVRBACnetStack {

void FailedConnectionLog::RecordFailedHubConnection(std::string_view uri, const SCNodeDescription& hub,
                                                    SCConnectionError error, uint64_t now) {
  constexpr uint16_t kDefaultWssPort = 443;
  // The whole URI is the key until an authority can be parsed from it.
  SCFailedConnection record{.time = now, .error = std::move(error), .key = std::string(uri)};
  if (const auto authority = BACnetSCHubConnectorHelpers::ParseWebsocketUriAuthority(uri)) {
    record.peerHost = authority->host;
    record.peerPort = authority->port.value_or(kDefaultWssPort);
    // The key leaves out port and path, so failures on two ports of one host share one record.
    record.key = authority->bracketed ? "[" + record.peerHost + "]" : record.peerHost;
  }
  if (hub.vmac != BACnetSCVmac{}) record.peerVmac = hub.vmac;
  if (hub.uuid != BACnetSCUuid{}) record.peerUuid = hub.uuid;
  AddFailedConnectionRequest(std::move(record));
}

void FailedConnectionLog::RecordFailedAcceptedConnection(std::string_view connectionString,
                                                         const std::optional<SCNodeDescription>& peer,
                                                         SCConnectionError error, uint64_t now) {
  SCFailedConnection record{.time = now, .error = std::move(error)};
  if (peer) {
    record.peerVmac = peer->vmac;
    record.peerUuid = peer->uuid;
    // The prefixes keep the keys of accepted connections apart from those made of a host name.
    record.key =
        "#accepted:" + BACnetSCCommon::VMACToString(peer->vmac) + "/" + BACnetSCCommon::UuidToString(peer->uuid);
  } else if (!connectionString.empty()) {
    record.key = "#socket:" + std::string(connectionString);
  }
  AddFailedConnectionRequest(std::move(record));
}

void FailedConnectionLog::ClearFailedConnectionRequests() {
  records_.clear();
  ++revision_;
}

void FailedConnectionLog::AddFailedConnectionRequest(SCFailedConnection record) {
  // Records without a key are not compared, so one unnamed failure does not replace another.
  if (!record.key.empty()) {
    std::erase_if(records_, [&](const SCFailedConnection& older) { return older.key == record.key; });
  }
  if (records_.size() == kCapacity) records_.erase(records_.begin());
  records_.push_back(std::move(record));
  ++revision_;
}

}  // namespace QVRBACnetStack
