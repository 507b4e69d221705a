#include "stack/datalink/sc/connector/BACnetSCHubConnectorSM.h"

#include "stack/datalink/sc/connector/BACnetSCInitiatingPeerConnectionSM.h"

namespace QVRBACnetStack {
namespace {

using PeerState = BACnetSCInitiatingPeerConnectionState;

}  // namespace

void BACnetSCHubConnectorSM::Run() {
  switch (connector_.machineState_) {
    case State::start:
      return GoTo(State::primaryWait);
    case State::primaryWait:
      return PrimaryWait();
    case State::primaryConnecting:
      return PrimaryConnecting();
    case State::primaryConnected:
      return PrimaryConnected();
    case State::failoverWait:
      return FailoverWait();
    case State::failoverConnecting:
      return FailoverConnecting();
    case State::failoverConnected:
      return FailoverConnected();
  }
}

void BACnetSCHubConnectorSM::PrimaryWait() {
  FinishFailover();
  if (!IsDue(primary_)) return;
  GoTo(State::primaryConnecting);
  RunConnection(primary_);
}

void BACnetSCHubConnectorSM::PrimaryConnecting() {
  FinishFailover();
  RunConnectionWhenDue(primary_);
  if (primary_.IsIn(PeerState::connected)) {
    GoTo(State::primaryConnected);
    connector_.SetHubConnectorState(SCHubConnectorState::connectedToPrimary);
  } else if (primary_.IsIn(PeerState::idle)) {
    GoTo(connector_.IsFailoverUsable() ? State::failoverWait : State::primaryWait);
  }
}

void BACnetSCHubConnectorSM::PrimaryConnected() {
  FinishFailover();
  RunConnection(primary_);
  if (primary_.IsIn(PeerState::idle)) StartOverAfterLosing(primary_);
}

void BACnetSCHubConnectorSM::FailoverWait() {
  FinishFailover();
  if (failover_.IsIn(PeerState::disconnecting)) return;
  if (!connector_.IsFailoverUsable()) return GoTo(State::primaryWait);
  if (!IsDue(failover_)) return;
  GoTo(State::failoverConnecting);
  RunConnection(failover_);
}

void BACnetSCHubConnectorSM::FailoverConnecting() {
  RunConnectionWhenDue(failover_);
  if (failover_.IsIn(PeerState::connected)) {
    GoTo(State::failoverConnected);
    connector_.SetHubConnectorState(SCHubConnectorState::connectedToFailover);
  } else if (failover_.IsIn(PeerState::idle)) {
    GoTo(State::primaryWait);
  }
}

void BACnetSCHubConnectorSM::FailoverConnected() {
  RunConnection(failover_);
  if (failover_.IsIn(PeerState::idle)) return StartOverAfterLosing(failover_);
  RunConnectionWhenDue(primary_);
  if (!primary_.IsIn(PeerState::connected)) return;

  connector_.sentMessages_.DropSentHeartbeats();
  BACnetSCInitiatingPeerConnectionSM(connector_, failover_, now_).StartLocalDisconnection();
  GoTo(State::primaryConnected);
  connector_.SetHubConnectorState(SCHubConnectorState::connectedToPrimary);
  primary_.nextAttemptTime = 0;
}

void BACnetSCHubConnectorSM::RunConnection(Hub& hub) {
  BACnetSCInitiatingPeerConnectionSM(connector_, hub, now_).Run();
}

void BACnetSCHubConnectorSM::RunConnectionWhenDue(Hub& hub) {
  if (!hub.IsIn(PeerState::idle) || IsDue(hub)) RunConnection(hub);
}

void BACnetSCHubConnectorSM::FinishFailover() {
  if (failover_.IsIn(PeerState::disconnecting)) RunConnection(failover_);
}

// The wait counts from when the lost connection was made, so one that has lasted is made again at once.
void BACnetSCHubConnectorSM::StartOverAfterLosing(Hub& hub) {
  connector_.SetHubConnectorState(SCHubConnectorState::noHubConnection);
  hub.attemptStartTime = std::min(hub.attemptStartTime, now_);
  connector_.ScheduleReconnect(hub.attemptStartTime, 0, hub);
  GoTo(State::primaryWait);
}

}  // namespace QVRBACnetStack
