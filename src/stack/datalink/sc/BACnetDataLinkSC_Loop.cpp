/*
 * Does the periodic work of the data link. A pass first handles the commands of the tracked
 * network port, then checks that the node has something to do and the callbacks to do it with.
 * After that it either stops all connections, when the port is out of service, or gives the
 * enabled roles their turn, and finally applies and synchronises the port. The result says whether
 * anything changed, judged mainly by comparing a snapshot from the start of the pass with one from
 * its end.
 */
#include "stack/datalink/sc/BACnetDataLinkSC.h"
#include "stack/host/BACnetStackCallbacks.h"

namespace QVRBACnetStack {

// This runs once for every frame that the hub relays, so unless something changes it allocates nothing and does nothing
// for each peer.
bool BACnetDataLinkSC::Loop() {
  if (!callbacks_ || !database_) return false;
  // Taken before the port commands run, so that what they change counts as a change of this pass.
  const Snapshot before = TakeSnapshot();
  state_.portCommandsFailed = !port_.HandleTrackedBACnetSCNetworkPortCommands();
  if (state_.portCommandsFailed) return false;

  // A node with neither a UUID nor a role is idle and logs nothing. With a role but no UUID it is
  // blocked, and that is reported.
  const bool isIdle = !state_.uuidSet && !HasRoleToPlay();
  const char* blockingMessage = isIdle ? nullptr : FindBlockingMessage();
  // Compares pointers, not text, which works because the messages are string literals. A lasting
  // cause is logged once, not on every pass, and is logged again if it returns after being
  // cleared.
  if (blockingMessage && blockingMessage != state_.blockingMessage) Log().Error("%s", blockingMessage);
  state_.blockingMessage = blockingMessage;
  if (isIdle || blockingMessage) return TakeSnapshot() != before;

  bool changed = false;
  if (IsOutOfService()) {
    StopAllConnections();
  } else {
    changed = RunRoles(callbacks_->Now());
  }
  port_.ApplyTrackedBACnetSCNetworkPortConfiguration();
  port_.SyncTrackedBACnetSCNetworkPort();
  return changed || TakeSnapshot() != before;
}

BACnetDataLinkSC::Snapshot BACnetDataLinkSC::TakeSnapshot() const {
  return {state_.blockingMessage != nullptr, state_.hubFunctionRole.IsListening(),
          state_.directAcceptRole.IsListening(), hubFunction_.GetPeers().size(), directConnect_.TakeSnapshot()};
}

bool BACnetDataLinkSC::HasRoleToPlay() const {
  return !hubConnector_.GetPrimaryWebsocket().uri.empty() || !hubConnector_.GetFailoverWebsocket().uri.empty() ||
         state_.hubFunctionRole.IsEnabled() || state_.initiateEnabled || state_.directAcceptRole.IsEnabled();
}

// Returns the first obstacle found, or null. The listening callback is required just for nodes
// that accept connections. callbacks_ must be set, which Loop checks first.
const char* BACnetDataLinkSC::FindBlockingMessage() const {
  if (!state_.uuidSet) return "UUID has not been set.  A UUID must be set for the BACnetSC device to start.";
  if (!callbacks_->CallbackGetSystemTime) {
    return "CallbackGetSystemTime has not been registered.  BACnetSC requires the CallbackGetSystemTime to function";
  }
  if (!callbacks_->CallbackSendMessageForPort) {
    return "CallbackSendMessageForPort has not been registered.  BACnetSC requires the CallbackSendMessageForPort to "
           "function";
  }
  const bool accepts = state_.hubFunctionRole.IsEnabled() || state_.directAcceptRole.IsEnabled();
  if (accepts && !callbacks_->CallbackSCStartListening) {
    return "CallbackSCStartListening has not been registered. BACnetSC accept mode requires the "
           "CallbackSCStartListening callback";
  }
  return nullptr;
}

bool BACnetDataLinkSC::RunRoles(uint64_t now) {
  const auto listen = [&](AcceptRole& role) {
    return role.IsEnabled() && role.UpdateListening(GetListeningHost(), now);
  };
  bool changed = listen(state_.hubFunctionRole);
  // Joined with |= and not ||, since a short circuit would skip the remaining roles once one had
  // reported a change.
  changed |= hubFunction_.ExpireConnectWaitTimers(now);
  changed |= directConnect_.ExpireConnectWaitTimers(now);
  changed |= listen(state_.directAcceptRole);
  // Reports no change of its own; Loop sees its effects through the direct connect part of the
  // snapshot.
  if (state_.initiateEnabled) directConnect_.LoopInitiator(now);
  changed |= hubConnector_.Loop(now);
  return changed;
}

void BACnetDataLinkSC::StopAllConnections() {
  StopHubFunction();
  StopAcceptingDirectConnections();
  directConnect_.StopInitiator(BACnetSCDirectConnectManager::ResetKind::full);
  hubConnector_.DisconnectAll();
}

void BACnetDataLinkSC::StopHubFunction() {
  hubFunction_.DropAllPeers();
  state_.hubFunctionRole.StopListening(*callbacks_);
}

void BACnetDataLinkSC::StopAcceptingDirectConnections() {
  directConnect_.CloseSocketsAwaitingRequest();
  directConnect_.CloseAcceptedConnection();
  state_.directAcceptRole.StopListening(*callbacks_);
}

}  // namespace QVRBACnetStack
