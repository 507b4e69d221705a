#include "stack/datalink/sc/BACnetDataLinkSC.h"

#include <ctime>

#include "stack/host/BACnetStackCallbacks.h"

namespace QVRBACnetStack {

void BACnetDataLinkSC::Reset() {
  BACnetDataLink::Reset();
  state_ = {};
  hubConnector_.ResetToDefaults();
  hubFunction_.Reset();
  directConnect_.Reset();
  port_.Reset();
  NoteStatusChange();
}

bool BACnetDataLinkSC::IsPortDown() const {
  return !hubConnector_.GetPrimaryWebsocket().uri.empty() && !hubConnector_.GetConnectedWebsocket() &&
         !state_.hubFunctionRole.IsEnabled() && !directConnect_.IsDirectConnectionUp();
}

// Configuration

bool BACnetDataLinkSC::SetUuid(Octets uuid) {
  if (uuid.empty()) return Log().Error("Invalid UUID, cannot be empty");
  const auto given = IdentityFrom<BACnetSCUuid>(uuid);
  if (!given) return Log().Error("Invalid UUID, must have length=[%zu]", kScUuidLength);
  if (state_.uuidSet) {
    return Log().Error(
        "UUID has already been set, cannot change it unless this BACnetSC device has been factory reset");
  }
  state_.uuid = *given;
  state_.uuidSet = true;
  hubConnector_.OnUuidSet();
  NoteStatusChange();
  return true;
}

void BACnetDataLinkSC::TakeBackUuid(const BACnetSCVmac& vmac, bool isDefaultVmac) {
  state_.uuid = {};
  state_.uuidSet = false;
  hubConnector_.RestoreVmac(vmac, isDefaultVmac, /*now=*/0);
  NoteStatusChange();
}

bool BACnetDataLinkSC::AddHubFunctionAcceptUri(std::string_view uri) {
  NoteStatusChange();
  return state_.hubFunctionRole.AddUri(uri, {"Hub function", "hub function"}, GetListeningHost());
}

bool BACnetDataLinkSC::AddDirectConnectAcceptUri(std::string_view uri) {
  NoteStatusChange();
  return state_.directAcceptRole.AddUri(uri, {"Direct-connect", "direct-connect"}, GetListeningHost());
}

void BACnetDataLinkSC::TakeBackAcceptUri(bool isHubFunction, std::string_view uri) {
  NoteStatusChange();
  (isHubFunction ? state_.hubFunctionRole : state_.directAcceptRole).TakeBackUri(uri, *callbacks_);
}

bool BACnetDataLinkSC::SetHubFunctionConfig(bool enable, uint16_t maxConnections) {
  AcceptRole& role = state_.hubFunctionRole;
  role.ClearRetryAllTime();
  if (enable && !role.IsConfigured()) {
    return Log().Error(
        "at least one accept URI (AddHubFunctionAcceptUri) is required when the hub function is enabled");
  }
  if (enable && maxConnections == 0) {
    return Log().Error("maxConnections must be greater than zero when the hub function is enabled");
  }

  if (!enable) StopHubFunction();
  hubFunction_.SetMaximumPeers(enable ? maxConnections : 0);
  role.SetEnabled(enable);
  NoteStatusChange();
  return true;
}

bool BACnetDataLinkSC::SetDirectConnectConfig(bool initiateEnable, bool acceptEnable) {
  AcceptRole& role = state_.directAcceptRole;
  role.ClearRetryAllTime();
  if (acceptEnable && !role.IsConfigured()) {
    return Log().Error(
        "at least one accept URI (AddDirectConnectAcceptUri) is required when direct-connect accept is enabled");
  }

  if (!acceptEnable) StopAcceptingDirectConnections();
  if (!initiateEnable) directConnect_.StopInitiator(BACnetSCDirectConnectManager::ResetKind::full);
  role.SetEnabled(acceptEnable);
  state_.initiateEnabled = initiateEnable;
  state_.initiateConfigured |= initiateEnable;
  NoteStatusChange();
  return true;
}

void BACnetDataLinkSC::SetHelloCapabilities(uint8_t capabilities) {
  if (capabilities == hubConnector_.GetHelloCapabilities()) return;
  hubConnector_.SetHelloCapabilities(capabilities);
  hubFunction_.DropAllPeers();
  directConnect_.StopInitiator();
  directConnect_.CloseAcceptedConnection();
}

bool BACnetDataLinkSC::CopyConfigurationFrom(BACnetDataLinkSC& other) {
  if (&other == this) return true;
  if (other.IsUuidSet() && !SetUuid(other.GetUuid())) return false;
  SetHelloCapabilities(other.hubConnector_.GetHelloCapabilities());
  hubConnector_.InheritSettings(other.hubConnector_);
  state_.sibling = &other;
  other.state_.sibling = this;
  return true;
}

void BACnetDataLinkSC::TrackNetworkPort(uint32_t deviceInstance, uint32_t portInstance) {
  ClaimForNetworkPort({deviceInstance, portInstance});
  NoteStatusChange();
}

bool BACnetDataLinkSC::IsOwnHubConnectorAwaitingAccept() const {
  return hubConnector_.IsAwaitingConnectAccept() ||
         (state_.sibling && state_.sibling->hubConnector_.IsAwaitingConnectAccept());
}

// Connections

bool BACnetDataLinkSC::ServesUri(std::string_view uri) const {
  const auto accepts = [&](const AcceptRole& role) { return role.IsEnabled() && role.IsAcceptUriConnection(uri); };
  return hubConnector_.IsHubUri(uri) || IsInitiatorConnection(uri) || accepts(state_.hubFunctionRole) ||
         accepts(state_.directAcceptRole);
}

bool BACnetDataLinkSC::OwnsConnection(std::string_view connectionString) const {
  return hubFunction_.GetPeers().FindByConnection(connectionString) || hubConnector_.IsHubUri(connectionString) ||
         directConnect_.GetInitiator().HasUri(connectionString) ||
         directConnect_.IsAcceptedConnectionSocket(connectionString);
}

bool BACnetDataLinkSC::IsInitiatorConnection(std::string_view connectionString) const {
  return state_.initiateEnabled && directConnect_.GetInitiator().HasUri(connectionString);
}

bool BACnetDataLinkSC::ProcessWebsocketStatus(std::string_view connectionString, BACnetSCWebsocketStatus status,
                                              ErrorCode errorCode, const LogSite& site) {
  if (hubConnector_.IsConnectedToUri(connectionString)) {
    if (BACnetSCWebsocket* hub = hubConnector_.GetWebSocket(connectionString))
      StoreWebsocketStatus(*hub, status, errorCode, site);
    return true;
  }
  if (BACnetSCWebsocket& initiator = directConnect_.GetInitiator(); initiator.HasUri(connectionString)) {
    StoreWebsocketStatus(initiator, status, errorCode, site);
    // At once, on the wall clock where the host has no clock to give.
    directConnect_.LoopInitiator(static_cast<uint64_t>(std::time(nullptr)));
    return true;
  }
  return directConnect_.ProcessAcceptedWebsocketStatus(connectionString, status, errorCode) ||
         hubFunction_.ProcessWebsocketStatus(connectionString, status, errorCode);
}

void BACnetDataLinkSC::StoreWebsocketStatus(BACnetSCWebsocket& record, BACnetSCWebsocketStatus status,
                                            ErrorCode errorCode, const LogSite& site) {
  const bool hasError = status == BACnetSCWebsocketStatus::closedWithError;
  if (hasError) record.connection.errorCode = errorCode;
  site.Notice("BACnetSC: event=transport-status-update websocketUri=%s previousStatus=%u newStatus=%u errorCode=%u",
              EscapeForLog(record.uri).c_str(), static_cast<unsigned>(record.connection.status),
              static_cast<unsigned>(status), hasError ? static_cast<unsigned>(errorCode) : 0);
  SetWebsocketStatus(record, status);
}

void BACnetDataLinkSC::CloseConnection(std::string_view connectionString) const {
  if (connectionString.empty() || !callbacks_->CallbackDisconnectWebsocket) return;
  callbacks_->CallbackDisconnectWebsocket(connectionString);
}

// Status

void BACnetDataLinkSC::SetInitiatingPeerConnectionState(BACnetSCWebsocket& record,
                                                        BACnetSCInitiatingPeerConnectionState state) {
  if (state == BACnetSCInitiatingPeerConnectionState::connected) record.failedAttempts = 0;
  EmitBACnetSCStateChange(SCStateMachine::initiatingPeer, std::exchange(record.connection.state, state), state,
                          record.uri);
}

void BACnetDataLinkSC::SetWebsocketStatus(BACnetSCWebsocket& record, BACnetSCWebsocketStatus status) {
  const BACnetSCWebsocketStatus previous = record.connection.status;
  record.SetStatus(status);
  EmitBACnetSCStateChange(SCStateMachine::websocketStatus, previous, status, record.uri);
}

void BACnetDataLinkSC::EmitConnectionCleared(const BACnetSCWebsocket& record, BACnetSCWebsocket::Connection previous,
                                             std::string_view uri) {
  const uint32_t statusChanges = record.statusChangeCounter;
  EmitBACnetSCStateChange(SCStateMachine::initiatingPeer, previous.state, BACnetSCInitiatingPeerConnectionState::idle,
                          uri);
  // A status that the host has reported from inside that callback is newer than ours.
  if (record.statusChangeCounter != statusChanges) return;
  EmitBACnetSCStateChange(SCStateMachine::websocketStatus, previous.status, BACnetSCWebsocketStatus::idle, uri);
}

void BACnetDataLinkSC::ReportStateChange(SCStateMachine machine, uint8_t previous, uint8_t next, std::string_view uri) {
  NoteStatusChange();
  const NetworkPortClaim port = claim_.value_or(NetworkPortClaim{0, 0});
  // The line of the change that EmitBACnetSCStateChange reports.
  Log()
      .Named("QVRBACnetStack::BACnetDataLinkSC::EmitBACnetSCStateChange")
      .Notice(
          "BACnetSC: event=state-change stateMachine=%u previousState=%u newState=%u deviceInstance=%u "
          "networkPortInstance=%u websocketUri=%s",
          static_cast<unsigned>(machine), previous, next, port.deviceInstance, port.networkPortInstance,
          EscapeForLog(uri).c_str());
  if (!callbacks_->CallbackBACnetSCStateChange) return;
  callbacks_->CallbackBACnetSCStateChange(port.deviceInstance, port.networkPortInstance, machine, previous, next, uri);
}

}  // namespace QVRBACnetStack
