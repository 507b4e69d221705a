#pragma once

#include "stack/datalink/sc/ConnectWaitTable.h"
#include "stack/datalink/sc/ConnectionRecords.h"
#include "stack/datalink/sc/MessageIdCounter.h"
#include "stack/datalink/sc/connector/BACnetSCWebsocket.h"
#include "stack/datalink/sc/direct/ReconnectMemory.h"

namespace QVRBACnetStack {

class BACnetDataLinkSC;
class BACnetNetworkParameters;
class BACnetSCBVLCResult;
class BACnetSCBVLL;
class BACnetSCConnectMessage;
class BACnetSCNodeSettings;
class BACnetSCPacket;
struct SCRefusal;

// A node's direct connections (Annex AB.4): at most one that it initiated, and one that it accepted.
//
// Unicasts move onto one as the chance arises. The first goes through the hub, and has its destination asked for its
// URI; the next one after the answer points the initiator there; once that is connected, the rest go directly.
class BACnetSCDirectConnectManager {
 public:
  struct AcceptedConnection {
    // Without a URI, which marks it as accepted.
    SCConnectionRecord ToRecord() const;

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
  enum class Readiness { ready, stillConnecting, refused };

  explicit BACnetSCDirectConnectManager(BACnetDataLinkSC& link) : link_(&link) {}

  void Reset() { *this = BACnetSCDirectConnectManager(*link_); }
  Snapshot TakeSnapshot() const;
  bool IsDirectConnectionUp() const { return accepted_ || IsInitiatorConnected(); }
  // The connection string of an established direct connection to that node; empty for none.
  std::string_view FindDirectConnectionUri(const BACnetSCVmac& vmac) const;
  const SCConnectionHistory& GetHistory() const { return history_; }
  // True also when the frame was refused or dropped by rule.
  bool ProcessIncomingPacket(Octets frame, std::string_view connectionString);

  // The initiated connection

  BACnetSCWebsocket& GetInitiator() { return initiator_; }
  const BACnetSCWebsocket& GetInitiator() const { return initiator_; }
  SCConnectionRecord DescribeInitiatedConnection() const;
  bool IsInitiatorConnected() const;
  // Before a unicast is sent: moves it from the hub to a direct connection, or points the initiator at its URI.
  Readiness PrepareInitiator(BACnetNetworkParameters& parameters);
  // After a unicast was sent: if it went through the hub, works towards a direct connection for the next ones.
  void StartDirectConnectAttempt(const BACnetNetworkParameters& parameters);
  // `now` stands in for the host's clock where it has none.
  void LoopInitiator(uint64_t now);
  // Says goodbye if it is connected, enters it in the history and closes it.
  void StopInitiator(ResetKind kind = ResetKind::partial);

  // The accepted connection

  const std::optional<AcceptedConnection>& GetAcceptedConnection() const { return accepted_; }
  bool IsAcceptedConnectionSocket(std::string_view connectionString) const {
    return accepted_ && accepted_->connectionString == connectionString;
  }
  // False for a connection that is neither the accepted one nor waiting to become it.
  bool ProcessAcceptedWebsocketStatus(std::string_view connectionString, BACnetSCWebsocketStatus status,
                                      ErrorCode errorCode);
  // True when it closed a connection.
  bool ExpireConnectWaitTimers(uint64_t now);
  // Says goodbye, enters it in the history and closes it.
  void CloseAcceptedConnection();
  void CloseSocketsAwaitingRequest();

 private:
  static constexpr unsigned kMaxWaitingSockets = 8;
  static constexpr uint16_t kNoMessageId = 0;
  static constexpr const char* kDisconnectNakDetails = "disconnect request NAK";

  // All but an orderly ending, in which our Disconnect-Request was answered, lengthen the back-off.
  enum class Ending { orderly, aborted, websocketLost };

  // The initiator's requests that await an answer, and what has gone wrong, on its present connection.
  struct Exchange {
    uint16_t connectId = kNoMessageId;
    uint16_t disconnectId = kNoMessageId;
    uint16_t heartbeatId = kNoMessageId;
    std::optional<SCConnectionError> refusal;  // the peer's NAK to one of the first two
    std::optional<SCConnectionError> localDisconnectReason;
  };

  // A frame that has decoded.
  struct Received {
    Octets frame;
    BACnetSCPacket& packet;
    const BACnetSCBVLL& message;
    std::string_view connectionString;
    const SCNodeDescription& peer;  // all zero while unknown
    bool isInitiated;
  };

  // The initiator (_Initiator.cpp)
  std::optional<BACnetSCVmac> FindDestinationBehindHub(const BACnetNetworkParameters& parameters) const;
  bool SwitchInitiatorUri(std::string_view uri, const char* kind);
  void RunIdle();
  void RunAwaitingWebsocket();
  void RunAwaitingAccept();
  void RunConnected();
  void RunDisconnecting();
  void SendConnectRequest();
  void SendHeartbeatRequest();
  bool SendDisconnectRequest();
  void EndInitiatorAttemptOnWebsocketLoss(const char* errorDetails);
  void EndInitiatorAttempt(Ending ending, std::optional<SCConnectionError> error);
  void StartReconnectTimeoutTimer();
  const BACnetSCNodeSettings& GetSettings() const;
  // The host's clock, or else the time that the loop was given.
  uint64_t Now() const;
  // The host's clock, or else the C library's, for the steps that a send starts.
  uint64_t ClockNow() const;
  bool HasDeadlinePassed() const { return initiator_.connection.deadline < Now(); }
  void PostponeHeartbeat();

  // Frames (_Frames.cpp). An optional result is nothing when the message is still to be dealt with.
  std::optional<bool> CheckAddresses(const Received& received) const;
  std::optional<bool> CheckFormat(const Received& received, size_t decodedLength) const;
  bool Refuse(const Received& received, const SCRefusal& refusal, const char* discardNotice = nullptr) const;
  bool ReplyTo(const Received& received, BACnetSCBVLL&& answer) const;
  std::optional<bool> ServeRequest(const Received& received);
  bool ProcessInitiateModeMessage(const Received& received);
  static bool TakeIfPending(uint16_t& pendingId, uint16_t messageId);
  void ProcessBVLCResult(const BACnetSCBVLCResult& result);
  void ProcessConnectAccept(const BACnetSCConnectMessage& accept);
  void ProcessDisconnectAck(uint16_t messageId);
  bool ProcessAcceptModeMessage(const Received& received);

  // Accepting (_Accept.cpp)
  void TrackSocketAwaitingRequest(std::string_view connectionString);
  bool ProcessConnectRequest(const Received& received, const SCNodeDescription& node);
  bool IsDuplicateVmac(const SCNodeDescription& node) const;
  bool RefuseDuplicateVmac(const Received& received);
  void ReplaceAcceptedConnection(const SCNodeDescription& successor);
  void CloseAcceptedSocket(std::string_view connectionString);
  // A record that memory cannot keep is told of as the caller's line.
  void ReleaseAcceptedConnection(std::optional<SCConnectionError> error, const LogSite& site = {});

  // Connected, and its state machine has caught up with that.
  bool IsInitiatorEstablished() const;
  bool IsInitiatorWebsocketLost() const;
  // Another node may have chosen it.
  std::string InitiatorUriForLog() const;
  void RecordInitiatedConnectionStatus(std::optional<SCConnectionError> error);
  void ResetInitiator(ResetKind kind);
  void CloseInitiatorWebsocket(std::string_view uri);
  // The data link's operations, as the log names them.
  void SendDisconnectRequestToInitiatedDirectConnection();
  void SendDisconnectRequestToAcceptedDirectConnection();
  void SendDisconnectRequestBeforeClosing(std::string_view connectionString, const char* which, const LogSite& site);
  // Not while the same peer is connected the other way round.
  void AddToHistory(SCConnectionRecord record);

  BACnetDataLinkSC* link_;
  MessageIdCounter messageIds_;
  SCConnectionHistory history_;

  BACnetSCWebsocket initiator_;
  BACnetDateTime initiatorConnectTime_ = UnspecifiedDateTime();
  Exchange exchange_;
  ReconnectMemory reconnects_;
  // A status that the host reports from inside its close call must not start a new attempt.
  bool closingInitiator_ = false;
  uint64_t givenTime_ = 0;  // by the last LoopInitiator

  std::optional<AcceptedConnection> accepted_;
  ConnectWaitTable connectWaits_;
};

}  // namespace QVRBACnetStack
