#pragma once

#include <string>

#include "stack/datalink/sc/BACnetSCCommon.h"
#include "stack/encoding/ErrorCodes.h"
#include "stack/enums/NetworkEnums.h"

namespace QVRBACnetStack {

class BACnetSCAdvertisement;

// Annex AB.6.2.2.
enum class BACnetSCInitiatingPeerConnectionState : uint8_t {
  idle,
  awaitingWebsocket,
  awaitingAccept,
  connected,
  disconnecting,
};
enum class BACnetSCConnectRequestStatus : uint8_t { none, sent, accepted, refused, refusedAsDuplicateVmac };
// Completed: the peer has acknowledged our request, or has sent one of its own.
enum class BACnetSCDisconnectRequestStatus : uint8_t { none, sent, completed, refused };

// The record of one connection that this node initiates: to a hub, or straight to another node. Times are seconds on
// the host's clock.
struct BACnetSCWebsocket {
  // How far one attempt has come.
  struct Connection {
    BACnetSCWebsocketStatus status = BACnetSCWebsocketStatus::idle;
    ErrorCode errorCode = ErrorCode::other;  // goes with closedWithError
    BACnetSCInitiatingPeerConnectionState state = BACnetSCInitiatingPeerConnectionState::idle;
    BACnetSCConnectRequestStatus connectRequest = BACnetSCConnectRequestStatus::none;
    BACnetSCDisconnectRequestStatus disconnectRequest = BACnetSCDisconnectRequestStatus::none;
    uint16_t peerDisconnectMessageId = 0;
    uint64_t deadline = 0;      // of the wait that the state stands for
    uint64_t heartbeatDue = 0;  // while connected

    bool operator==(const Connection&) const = default;
  };

  bool HasUri(std::string_view other) const { return !uri.empty() && uri == other; }
  bool IsIn(BACnetSCInitiatingPeerConnectionState state) const { return connection.state == state; }
  // An attempt is under way, or the host has reported something that is yet to be acted on.
  bool IsActive() const {
    return connection.status != BACnetSCWebsocketStatus::idle || !IsIn(BACnetSCInitiatingPeerConnectionState::idle);
  }
  bool IsConnecting() const {
    using enum BACnetSCInitiatingPeerConnectionState;
    return IsIn(awaitingWebsocket) || IsIn(awaitingAccept);
  }
  bool IsConnectedOrDisconnecting() const {
    using enum BACnetSCInitiatingPeerConnectionState;
    return IsIn(connected) || IsIn(disconnecting);
  }

  // Logs a refusal.
  bool SetWebsocketUri(std::string_view text);
  void SetStatus(BACnetSCWebsocketStatus status) {
    connection.status = status;
    ++statusChangeCounter;
  }
  void SetConnectionProperties(const SCNodeDescription& acceptingPeer);
  void SetConnectRequestRefused(ErrorCode reason);
  void SetAdvertisedPeerStatus(const BACnetSCAdvertisement& advertisement);
  void CountFailedAttempt();

  void ClearConnectionState() {
    connection = {};
    ++statusChangeCounter;
  }
  void Clear() { *this = {.statusChangeCounter = statusChangeCounter + 1}; }

  std::string uri = {};  // empty while the record is not in use
  SCNodeDescription peer = {};
  SCHubConnectorState peerHubConnectionStatus = SCHubConnectorState::noHubConnection;
  bool peerAcceptsDirectConnections = false;
  Connection connection = {};
  uint8_t failedAttempts = 0;  // since it was last connected
  // Tells a caller of the host whether the host reported a status meanwhile.
  uint32_t statusChangeCounter = 1;
};

}  // namespace QVRBACnetStack
