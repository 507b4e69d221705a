// Running, rescheduling and closing the two hub connections.

#include <ctime>
#include <tuple>

#include "stack/datalink/sc/BACnetDataLinkSC.h"
#include "stack/datalink/sc/connector/BACnetSCHubConnectorSM.h"
#include "stack/encoding/Allocation.h"
#include "stack/host/BACnetStackCallbacks.h"

namespace QVRBACnetStack {
namespace {

using PeerState = BACnetSCInitiatingPeerConnectionState;

}  // namespace

auto BACnetSCHubConnector::TakeSnapshot() const {
  const auto progressOf = [](const Hub& hub) {
    return std::tuple(hub.connection, hub.failedAttempts, hub.nextAttemptTime);
  };
  return std::tuple(state_, machineState_, nextMessageId_, sentMessages_.size(), failedConnections_.GetRevision(),
                    progressOf(primary_), progressOf(failover_));
}

bool BACnetSCHubConnector::Loop(uint64_t now) {
  if (primary_.uri.empty()) return false;
  const bool isAtRest = !GetConnectedWebsocket() && primary_.IsIn(PeerState::idle) && failover_.IsIn(PeerState::idle);
  if (isAtRest && !link_->GetCallbacks().CallbackInitiateWebsocket) {
    if (std::exchange(warnedOfMissingCallback_, true)) return false;
    return Log().Error("CallbackInitiateWebsocket is not registered; the hub connector cannot connect");
  }
  warnedOfMissingCallback_ = false;

  const auto before = TakeSnapshot();
  BACnetSCHubConnectorSM(*this, now).Run();
  return TakeSnapshot() != before;
}

void BACnetSCHubConnector::SetHubConnectorState(SCHubConnectorState state) {
  const SCHubConnectorState previous = std::exchange(state_, state);
  if (state != previous && state != SCHubConnectorState::noHubConnection) {
    // A node that did not answer through the last hub may well do so through this one.
    resolutions_.ForgetPendingResolutions();
    sentMessages_.DropSentMessagesOfFunction(BvlcFunction::addressResolution);
  }
  link_->EmitBACnetSCStateChange(SCStateMachine::hubConnectorState, previous, state);
}

void BACnetSCHubConnector::SetStateMachineState(MachineState state) {
  link_->EmitBACnetSCStateChange(SCStateMachine::hubConnectorMachine, std::exchange(machineState_, state), state);
}

// Failed attempts

void BACnetSCHubConnector::Hub::ClearRetry() {
  nextAttemptTime = 0;
  failedAttempts = 0;
  retryScheduled = false;
}

void BACnetSCHubConnector::ResetReconnectBackoff() {
  primary_.ClearRetry();
  failover_.ClearRetry();
}

void BACnetSCHubConnector::ScheduleReconnect(uint64_t baseTime, uint8_t failedAttempts, Hub& hub) const {
  hub.nextAttemptTime = baseTime + GetReconnectDelay(failedAttempts);
}

void BACnetSCHubConnector::RecordConnectionError(Hub& hub, SCConnectionError error) {
  const BACnetStackCallbacks& callbacks = link_->GetCallbacks();
  // Without the host's clock the error is stamped by the local one, not as of 1970.
  const uint64_t now = callbacks.CallbackGetSystemTime ? callbacks.Now() : static_cast<uint64_t>(std::time(nullptr));
  if (!TryAllocate([&] { failedConnections_.RecordFailedHubConnection(hub.uri, hub.peer, error, now); })) {
    // Whichever step lost the connection, the record is this method's.
    Log().InClass(typeid(*this), "RecordConnectionError").Error("Out of memory recording a failed connection to a hub");
  }
  hub.lastError = {std::move(error), now};
}

std::optional<BACnetSCHubConnector::TimedError> BACnetSCHubConnector::TakeLastConnectionError(
    const BACnetSCWebsocket& hub) {
  return std::exchange((&hub == &primary_ ? primary_ : failover_).lastError, std::nullopt);
}

// Closing

void BACnetSCHubConnector::ResetWebsocketRecord(Hub& hub) {
  // No answer can come any more, and the next connection must not be blamed for a heartbeat that this one missed.
  sentMessages_.DropSentMessagesTo(hub);
  const BACnetSCWebsocket::Connection previous = hub.connection;
  hub.ClearConnectionState();
  link_->EmitConnectionCleared(hub, previous, hub.uri);
}

void BACnetSCHubConnector::DisconnectWebsocket(Hub& hub) {
  const ReportingScope scope;
  if (!link_->GetCallbacks().CallbackDisconnectWebsocket) Log().Error("CallbackDisconnectWebsocket does not exist");
  link_->CloseConnection(hub.uri);
  ResetWebsocketRecord(hub);
}

void BACnetSCHubConnector::CloseHubWebsocket(Hub& hub) {
  using enum MachineState;
  if (!hub.IsActive()) return;
  const bool wasConnectedHub = IsConnectedHub(hub);
  SendDisconnectRequestBeforeClosing(hub);
  DisconnectWebsocket(hub);

  const bool isMachineOnIt = &hub == &primary_
                                 ? machineState_ == primaryConnected || machineState_ == primaryConnecting
                                 : machineState_ == failoverConnected || machineState_ == failoverConnecting;
  if (wasConnectedHub) SetHubConnectorState(SCHubConnectorState::noHubConnection);
  if (wasConnectedHub || isMachineOnIt) SetStateMachineState(start);
}

void BACnetSCHubConnector::CloseBothHubWebsockets() {
  CloseHubWebsocket(primary_);
  CloseHubWebsocket(failover_);
  SetHubConnectorState(SCHubConnectorState::noHubConnection);
  SetStateMachineState(MachineState::start);
}

void BACnetSCHubConnector::RestartConnectionsForNewVmac(uint64_t now) {
  for (Hub* hub : {&primary_, &failover_}) {
    if (!hub->IsActive()) continue;
    CloseHubWebsocket(*hub);
    ScheduleReconnect(now, 0, *hub);
  }
}

void BACnetSCHubConnector::DisconnectAll() {
  SendDisconnectRequestBeforeClosing(primary_);
  SendDisconnectRequestBeforeClosing(failover_);
  for (Hub* hub : {&primary_, &failover_}) {
    if (hub->connection.status == BACnetSCWebsocketStatus::idle) {
      ResetWebsocketRecord(*hub);
    } else {
      DisconnectWebsocket(*hub);
    }
    hub->nextAttemptTime = 0;
    hub->retryScheduled = false;
  }
  resolutions_.ClearAddressResolution();
  SetHubConnectorState(SCHubConnectorState::noHubConnection);
  SetStateMachineState(MachineState::start);
}

}  // namespace QVRBACnetStack
