#pragma once

#include "stack/datalink/sc/connector/BACnetSCHubConnector.h"

namespace QVRBACnetStack {

// One step in choosing between the two hubs (Annex AB.5.2). The primary is tried first. A failed attempt leads to the
// other hub, and each waits out its own back-off. While the failover is in use the primary keeps being tried, and takes
// over as soon as it accepts.
class BACnetSCHubConnectorSM {
 public:
  BACnetSCHubConnectorSM(BACnetSCHubConnector& connector, uint64_t now)
      : connector_(connector), primary_(connector.primary_), failover_(connector.failover_), now_(now) {}

  void Run();

 private:
  using Hub = BACnetSCHubConnector::Hub;
  using State = BACnetSCHubConnector::MachineState;

  void PrimaryWait();
  void PrimaryConnecting();
  void PrimaryConnected();
  void FailoverWait();
  void FailoverConnecting();
  void FailoverConnected();

  void GoTo(State state) { connector_.SetStateMachineState(state); }
  // A clock that has gone back to before the last attempt must not add that step to the wait.
  bool IsDue(const Hub& hub) const { return hub.nextAttemptTime <= now_ || now_ < hub.attemptStartTime; }
  void RunConnection(Hub& hub);
  void RunConnectionWhenDue(Hub& hub);
  // Lets its disconnection complete while it is not the hub being run.
  void FinishFailover();
  void StartOverAfterLosing(Hub& hub);

  BACnetSCHubConnector& connector_;
  Hub& primary_;
  Hub& failover_;
  const uint64_t now_;
};

}  // namespace QVRBACnetStack
