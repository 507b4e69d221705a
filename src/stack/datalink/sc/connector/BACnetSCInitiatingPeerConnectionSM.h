#pragma once

#include "stack/datalink/sc/connector/BACnetSCHubConnector.h"

namespace QVRBACnetStack {

// One step in the life of the connection to one hub (Annex AB.6.2.2):
//
//   idle -> awaitingWebsocket -> awaitingAccept -> connected -> disconnecting
//
// and from each of them back to idle. An attempt that ends before it is connected counts towards the back-off.
class BACnetSCInitiatingPeerConnectionSM {
 public:
  BACnetSCInitiatingPeerConnectionSM(BACnetSCHubConnector& connector, BACnetSCHubConnector::Hub& hub, uint64_t now)
      : connector_(connector), link_(*connector.link_), hub_(hub), now_(now) {}

  void Run();
  void StartLocalDisconnection();

 private:
  void OnWebsocketClosed();
  void OnWebsocketError();

  void Idle();
  void AwaitingWebsocket();
  void AwaitingAccept();
  void Connected();
  void Disconnecting();

  void SendConnectRequest();
  void OnDuplicateVmac();
  bool HasDeadlinePassed() const { return hub_.connection.deadline < now_; }
  // Any client may have written it.
  std::string UriForLog() const;
  void RecordError(ErrorCode code, const char* details, ErrorClass errorClass = ErrorClass::communication);
  void RecordWebsocketError(const char* details);
  // Both end an attempt: the first where the host has nothing to close.
  void ResetAndRetry();
  void DisconnectAndRetry();
  void ScheduleRetry();
  void LeaveHub();

  BACnetSCHubConnector& connector_;
  BACnetDataLinkSC& link_;
  BACnetSCHubConnector::Hub& hub_;
  const uint64_t now_;
};

}  // namespace QVRBACnetStack
