#pragma once

#include <vector>

#include "stack/datalink/sc/FailedConnectionLog.h"
#include "stack/datalink/sc/connector/AddressResolutionTable.h"
#include "stack/datalink/sc/connector/BACnetSCNodeSettings.h"
#include "stack/datalink/sc/connector/BACnetSCWebsocket.h"
#include "stack/datalink/sc/connector/SentMessageTable.h"

namespace QVRBACnetStack {

class BACnetDataLinkSC;
class BACnetNetworkParameters;
class BACnetNPDU;
class BACnetSCAddressResolutionACK;
class BACnetSCBVLCResult;
class BACnetSCBVLL;
class BACnetSCConnectMessage;
class BACnetSCPacket;
class BACnetStackErrorContainer;
struct SCRefusal;

// A node's side of its connection to a primary or a failover hub (Annex AB.5.2). It also holds what all of the node's
// roles share: the settings, the VMAC, the routers it has heard of and the log of failed connections.
//
// A received message only leaves its outcome in the hub's record. Loop then acts on it: BACnetSCHubConnectorSM chooses
// the hub, and BACnetSCInitiatingPeerConnectionSM takes that hub's connection one step further.
class BACnetSCHubConnector : public BACnetSCNodeSettings {
 public:
  struct TimedError {
    SCConnectionError error;
    uint64_t time;  // UTC
  };

  explicit BACnetSCHubConnector(BACnetDataLinkSC& link) : link_(&link) {}

  void ResetToDefaults();
  // Does nothing without a primary hub. True when anything changed.
  bool Loop(uint64_t now);

  // The node. A new VMAC, or new capabilities, make the hub connections start again.

  const BACnetSCVmac& GetVmac() const { return vmac_; }
  bool IsDefaultVmac() const { return isDefaultVmac_; }
  // None for the default.
  bool SetVmac(Octets vmac, uint64_t now);
  void OnUuidSet();
  void RegenerateVmacAfterDuplicate(bool restartConnections, uint64_t now);
  uint8_t GetHelloCapabilities() const { return helloCapabilities_; }
  void SetHelloCapabilities(uint8_t capabilities);
  FailedConnectionLog& GetFailedConnectionLog() { return failedConnections_; }
  const FailedConnectionLog& GetFailedConnectionLog() const { return failedConnections_; }

  // The hubs

  // Another URI than the present one closes that hub's connection.
  bool SetPrimaryHubWebsocketUri(std::string_view uri) {
    const ReportingScope scope;
    return SetHubWebsocketUri(primary_, uri);
  }
  bool SetFailoverHubWebsocketUri(std::string_view uri) {
    const ReportingScope scope;
    return SetHubWebsocketUri(failover_, uri);
  }
  // Closes the failover connection too.
  void ClearPrimaryHub();
  void ClearFailoverHub();
  // The next attempt is then made at once.
  void ResetReconnectBackoff();

  // The node's VMAC and its hubs, kept by a configuration call that may yet have to refuse, and put back when it does.
  struct Configuration {
    BACnetSCVmac vmac;
    bool isDefaultVmac;
    std::string primaryUri;
    std::string failoverUri;
  };
  // Nothing when memory cannot hold the copy.
  std::optional<Configuration> SaveConfiguration() const;
  void RestoreConfiguration(Configuration&& saved, uint64_t now);
  // A VMAC that differs from the node's own restarts the hub connections.
  void RestoreVmac(const BACnetSCVmac& vmac, bool isDefault, uint64_t now);
  // The next Loop connects again.
  void DisconnectAll();

  SCHubConnectorState GetHubConnectorState() const { return state_; }
  const BACnetSCWebsocket& GetPrimaryWebsocket() const { return primary_; }
  const BACnetSCWebsocket& GetFailoverWebsocket() const { return failover_; }
  // The record of the hub whose URI it is; null, with a line, when it is neither hub's or empty.
  BACnetSCWebsocket* GetWebSocket(std::string_view uri);
  // Whether it is either hub's URI, whatever the state of that connection. An empty URI is refused with a line.
  bool IsConnectedToUri(std::string_view uri) const;
  // The same without a line, for telling the hub connections among every connection string, which is empty for a
  // broadcast.
  bool IsHubUri(std::string_view uri) const { return primary_.HasUri(uri) || failover_.HasUri(uri); }
  bool IsAwaitingConnectAccept() const;
  // Null, and empty, without a hub connection.
  const BACnetSCWebsocket* GetConnectedWebsocket() const;
  std::string_view GetConnectedHubUri() const;
  bool FitsConnectedHubMaximums(size_t bvlcLength, size_t npduLength) const;
  // Why that hub's connection last failed. Each failure is told once.
  std::optional<TimedError> TakeLastConnectionError(const BACnetSCWebsocket& hub);

  // Messages

  // True also when the frame was refused or dropped by rule.
  bool ProcessIncomingPacket(Octets frame, std::string_view connectionString);
  // Asks a node, through the hub, where it accepts direct connections. False also while it is too soon to ask again.
  bool SendAddressResolutionRequest(const BACnetSCVmac& vmac, uint64_t now);
  AddressResolutionTable& GetAddressResolutions() { return resolutions_; }

  // Routers

  // Notes which networks lie behind the node that sent this NPDU.
  void LearnRoutes(const BACnetNPDU& npdu, const BACnetNetworkParameters& parameters);
  std::optional<BACnetSCVmac> FindRouteVmac(uint16_t network) const;

 private:
  friend class BACnetSCHubConnectorSM;
  friend class BACnetSCInitiatingPeerConnectionSM;

  static constexpr size_t kMaxRoutes = 32;
  static constexpr size_t kMaxControlMessageLength = 1600;

  // The host is told these numbers.
  enum class MachineState : uint8_t {
    start,
    primaryWait,
    primaryConnected,
    primaryConnecting,
    failoverWait,
    failoverConnected,
    failoverConnecting,
  };

  // A hub's connection, and its own schedule of attempts.
  struct Hub : BACnetSCWebsocket {
    void ClearRetry();

    uint64_t attemptStartTime = 0;
    uint64_t nextAttemptTime = 0;
    bool retryScheduled = false;  // the last attempt has been counted as failed
    std::optional<TimedError> lastError;
  };

  struct Route {
    uint16_t network;
    BACnetSCVmac router;
  };

  // The node, the hubs and the routers
  void ChangeVmac(const BACnetSCVmac& vmac, bool isDefault);
  // From the end of the UUID; random while there is none.
  void SetDefaultVmac();
  // Its lines are those of the setter of the primary or the failover hub.
  bool SetHubWebsocketUri(Hub& hub, std::string_view uri, const LogSite& site = {});
  // Closes the connection that the hub had, and forgets its schedule and its last error.
  void TakeHubUri(Hub& hub, std::string&& uri);
  void ClearHub(Hub& hub);
  Hub* FindHub(std::string_view uri);
  bool IsConnectedHub(const Hub& hub) const { return GetConnectedWebsocket() == &hub; }
  bool IsFailoverUsable() const { return !failover_.uri.empty() && failover_.uri != primary_.uri; }
  void AddRoute(uint16_t network, const BACnetSCVmac& router);

  // Connections (_Connections.cpp)
  auto TakeSnapshot() const;
  void SetHubConnectorState(SCHubConnectorState state);
  void SetStateMachineState(MachineState state);
  void ScheduleReconnect(uint64_t baseTime, uint8_t failedAttempts, Hub& hub) const;
  void RecordConnectionError(Hub& hub, SCConnectionError error);
  void ResetWebsocketRecord(Hub& hub);
  // Asks the host to close it, and resets the record without waiting for that.
  void DisconnectWebsocket(Hub& hub);
  void CloseHubWebsocket(Hub& hub);
  void CloseBothHubWebsockets();
  void RestartConnectionsForNewVmac(uint64_t now);

  // Sending (_Outgoing.cpp)
  bool SendMessage(const BACnetSCWebsocket& hub, BACnetSCBVLL& message, uint16_t messageId);
  bool SendRequest(const BACnetSCWebsocket& hub, BACnetSCBVLL& request) {
    return SendMessage(hub, request, nextMessageId_++);
  }
  void SendDisconnectRequestBeforeClosing(const Hub& hub);
  bool SendBvlcResultNak(const Hub& hub, const BvlcHeader& refused, const SCRefusal& refusal);
  bool SendIncomingOptionNAK(const Hub& hub, const BACnetSCBVLL& refused, const SCRefusal& refusal);
  void ClassifyAndSendDecodeFailureNak(const Hub& hub, Octets frame, const BACnetStackErrorContainer& error);

  // Receiving (_Incoming.cpp). A check answers nothing when the message may go on, else the result of refusing it.
  bool ProcessIncomingBvll(Hub& hub, BACnetSCPacket& packet, Octets frame);
  std::optional<bool> CheckIncomingHeader(const Hub& hub, const BACnetSCBVLL& message);
  std::optional<bool> CheckIncomingHeaderOptions(const Hub& hub, const BACnetSCBVLL& message);
  bool DispatchByFunction(Hub& hub, BACnetSCPacket& packet, Octets frame);
  bool ProcessEncapsulatedNPDU(const Hub& hub, BACnetSCPacket& packet, Octets frame);
  bool ProcessAddressResolution(const Hub& hub, const BACnetSCBVLL& request);
  bool ProcessAdvertisementSolicitation(const Hub& hub, const BACnetSCBVLL& request);

  // Receiving the answers to our requests (_Answers.cpp)
  bool ProcessAnswer(Hub& hub, const BACnetSCBVLL& answer);
  bool ProcessBVLCResult(Hub& hub, const BACnetSCBVLCResult& result, const SentMessageTable::Request& request);
  void ProcessConnectRequestNak(Hub& hub, const BACnetSCBVLCResult& nak);
  void ProcessConnectAccept(Hub& hub, const BACnetSCConnectMessage& accept);
  void ProcessAddressResolutionACK(const BACnetSCAddressResolutionACK& answer,
                                   const SentMessageTable::Request& request);

  BACnetDataLinkSC* link_;
  BACnetSCVmac vmac_{};
  bool isDefaultVmac_ = false;
  uint8_t helloCapabilities_ = 0;
  FailedConnectionLog failedConnections_;

  Hub primary_;
  Hub failover_;
  SCHubConnectorState state_ = SCHubConnectorState::noHubConnection;
  MachineState machineState_ = MachineState::start;
  bool warnedOfMissingCallback_ = false;

  uint16_t nextMessageId_ = 0;
  SentMessageTable sentMessages_;
  AddressResolutionTable resolutions_;
  std::vector<Route> routes_;  // oldest first
};

}  // namespace QVRBACnetStack
