#pragma once

#include "stack/datalink/sc/ConnectWaitTable.h"
#include "stack/datalink/sc/ConnectionRecords.h"
#include "stack/datalink/sc/MessageIdCounter.h"
#include "stack/datalink/sc/connector/BACnetSCWebsocket.h"

namespace QVRBACnetStack {

class BACnetDataLinkSC;

// A node's direct connections (Annex AB.4): at most one that it initiated, and one that it accepted.
class BACnetSCDirectConnectManager {
 public:
  struct AcceptedConnection {
    std::string connectionString;
    SCNodeDescription peer;
    BACnetDateTime connectTime;
  };

  // What tells the data link's loop that something happened here.
  struct Snapshot {
    bool hasAccepted;
    bool hasInitiatorUri;
    BACnetSCWebsocket::Connection initiator;
    MessageIdCounter messageIds;

    bool operator==(const Snapshot&) const = default;
  };

  // A partial reset keeps the initiator's URI, so that it connects there again.
  enum class ResetKind { partial, full };

  explicit BACnetSCDirectConnectManager(BACnetDataLinkSC& link) : link_(&link) {}

  void Reset() { *this = BACnetSCDirectConnectManager(*link_); }
  Snapshot TakeSnapshot() const;
  bool IsDirectConnectionUp() const { return accepted_ || IsInitiatorConnected(); }
  // The connection string of an established direct connection to that node; empty for none.
  std::string_view FindDirectConnectionUri(const BACnetSCVmac& vmac) const;
  const SCConnectionHistory& GetHistory() const { return history_; }

  // The initiated connection

  BACnetSCWebsocket& GetInitiator() { return initiator_; }
  const BACnetSCWebsocket& GetInitiator() const { return initiator_; }
  const BACnetDateTime& GetInitiatorConnectTime() const { return initiatorConnectTime_; }
  bool IsInitiatorConnected() const;
  // Says goodbye if it is connected, enters it in the history and closes it.
  void StopInitiator(ResetKind kind = ResetKind::partial);

  // The accepted connection

  const std::optional<AcceptedConnection>& GetAcceptedConnection() const { return accepted_; }
  bool IsAcceptedConnectionSocket(std::string_view connectionString) const {
    return accepted_ && accepted_->connectionString == connectionString;
  }
  // Says goodbye, enters it in the history and closes it.
  void CloseAcceptedConnection();
  void CloseSocketsAwaitingRequest();

 private:
  void SetInitiatorPeerState(BACnetSCInitiatingPeerConnectionState state);
  void SetInitiatorStatus(BACnetSCWebsocketStatus status);
  void RecordInitiatedConnectionStatus(std::optional<SCConnectionError> error);
  void ResetInitiator(ResetKind kind);
  void CloseInitiatorWebsocket(std::string_view uri);
  void ReleaseAcceptedConnection(std::optional<SCConnectionError> error);

  void SendDisconnectRequestToInitiatedDirectConnection();
  void SendDisconnectRequestToAcceptedDirectConnection();
  void SendDisconnectRequestBeforeClosing(std::string_view connectionString, const char* which);
  // Not while the same peer is connected the other way round.
  void AddToHistory(SCConnectionRecord record);

  BACnetDataLinkSC* link_;
  MessageIdCounter messageIds_;
  SCConnectionHistory history_;

  BACnetSCWebsocket initiator_;
  BACnetDateTime initiatorConnectTime_ = UnspecifiedDateTime();
  // A status that the host reports from inside its close call must not start a new attempt.
  bool closingInitiator_ = false;

  std::optional<AcceptedConnection> accepted_;
  ConnectWaitTable connectWaits_;
};

}  // namespace QVRBACnetStack
