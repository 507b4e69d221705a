#pragma once

#include <string>

#include "stack/datalink/sc/BACnetSCCommon.h"
#include "stack/encoding/ErrorCodes.h"

namespace QVRBACnetStack {

// Annex AB.6.2.2.
enum class BACnetSCInitiatingPeerConnectionState : uint8_t {
  idle,
  awaitingWebsocket,
  awaitingAccept,
  connected,
  disconnecting,
};
enum class BACnetSCConnectRequestStatus : uint8_t { none, sent, accepted, refused, refusedAsDuplicateVmac };
enum class BACnetSCDisconnectRequestStatus : uint8_t { none, sent, completed, refused };

// The record of one connection that this node initiates: to a hub, or straight to another node.
struct BACnetSCWebsocket {
  // How far one attempt has come.
  struct Connection {
    BACnetSCWebsocketStatus status = BACnetSCWebsocketStatus::idle;
    ErrorCode errorCode = ErrorCode::other;  // goes with closedWithError
    BACnetSCInitiatingPeerConnectionState state = BACnetSCInitiatingPeerConnectionState::idle;
    BACnetSCConnectRequestStatus connectRequest = BACnetSCConnectRequestStatus::none;
    BACnetSCDisconnectRequestStatus disconnectRequest = BACnetSCDisconnectRequestStatus::none;

    bool operator==(const Connection&) const = default;
  };

  bool HasUri(std::string_view other) const { return !uri.empty() && uri == other; }
  bool IsIn(BACnetSCInitiatingPeerConnectionState state) const { return connection.state == state; }

  void SetStatus(BACnetSCWebsocketStatus status) {
    connection.status = status;
    ++statusChangeCounter;
  }
  void ClearConnectionState() {
    connection = {};
    ++statusChangeCounter;
  }
  void Clear() { *this = {.statusChangeCounter = statusChangeCounter + 1}; }

  std::string uri = {};  // empty while the record is not in use
  SCNodeDescription peer = {};
  Connection connection = {};
  // Tells a caller of the host whether the host reported a status meanwhile.
  uint32_t statusChangeCounter = 1;
};

}  // namespace QVRBACnetStack
