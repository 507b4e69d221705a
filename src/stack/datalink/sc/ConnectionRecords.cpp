/*
 * Builds the error and the record that describe one connection, and keeps the ended connections in
 * a bounded history. End completes a record, and Add files it after dropping what the history held
 * of the same peer.
 */
#include "stack/datalink/sc/ConnectionRecords.h"

#include "stack/encoding/Allocation.h"
#include "stack/types/sc/BACnetSCConnectionStatus.h"

namespace QVRBACnetStack {

SCConnectionError SCConnectionError::Of(ErrorClass errorClass, ErrorCode errorCode, std::string_view details) noexcept {
  SCConnectionError error{errorClass, errorCode, {}};
  TryAllocate([&] { error.details = details; });
  return error;
}

SCConnectionError SCConnectionError::OfWebsocket(ErrorCode reported, std::string_view details) noexcept {
  return Of(ErrorClass::communication, reported == ErrorCode::other ? ErrorCode::websocketError : reported, details);
}

BACnetDateTime UnspecifiedDateTime() { return BACnetSCConnectionStatus::GetUnspecifiedDateTime(); }

void SCConnectionRecord::End(const BACnetDateTime& time, std::optional<SCConnectionError> cause) {
  state = cause ? SCConnectionState::disconnectedWithErrors : SCConnectionState::notConnected;
  disconnectTime = time;
  error = std::move(cause);
}

bool SCConnectionRecord::IsSamePeer(const SCConnectionRecord& other) const {
  // Where both have a UUID, it alone decides: an equal URI does not make two different UUIDs one
  // peer.
  if (peerUuid && other.peerUuid) return peerUuid == other.peerUuid;
  // Two empty URIs do not match, or unrelated accepted connections without a UUID would replace
  // one another.
  return !uri.empty() && uri == other.uri;
}

void SCConnectionHistory::Add(SCConnectionRecord record) {
  // Comes before the capacity check, so that a peer that is already among 8 records pushes no
  // other out.
  RemovePeer(record);
  if (records_.size() == kCapacity) records_.erase(records_.begin());
  records_.push_back(std::move(record));
}

void SCConnectionHistory::RemovePeer(const SCConnectionRecord& peer) {
  std::erase_if(records_, [&](const SCConnectionRecord& record) { return record.IsSamePeer(peer); });
}

}  // namespace QVRBACnetStack
