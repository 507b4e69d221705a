/*
 * Holds the node's VMAC, the primary and failover hubs, and the routers learned from incoming
 * traffic. A new VMAC restarts the connections, and a new hub URI closes that hub's websocket,
 * while setting the same value again disturbs neither. The connected hub follows from the
 * connector state, and its advertised limits bound what is sent. Changes of the VMAC or of a hub
 * are reported to the data link, so that its status can follow.
 */
#include "stack/datalink/sc/connector/BACnetSCHubConnector.h"

#include "stack/datalink/sc/BACnetDataLinkSC.h"
#include "stack/datalink/sc/connector/BACnetSCHubConnectorHelpers.h"
#include "stack/encoding/Allocation.h"
#include "stack/network/messages/NetworkListMessages.h"

namespace QVRBACnetStack {

// A newly built connector on the same link replaces this one, so settings, connection state and
// routes all go together.
void BACnetSCHubConnector::ResetToDefaults() { *this = BACnetSCHubConnector(*link_); }

// The node

void BACnetSCHubConnector::ChangeVmac(const BACnetSCVmac& vmac, bool isDefault) {
  vmac_ = vmac;
  isDefaultVmac_ = isDefault;
  link_->NoteStatusChange();
}

void BACnetSCHubConnector::SetDefaultVmac() {
  const ReportingScope scope;
  const BACnetSCUuid& uuid = link_->GetUuid();
  // An all-zero UUID counts as not set. The VMAC made here is marked as default, which lets
  // OnUuidSet replace it later.
  if (uuid == BACnetSCUuid{}) {
    Log().Notice("BACnetSC: no UUID yet; using a random Random-48 VMAC until the UUID is set");
    return ChangeVmac(BACnetSCCommon::GenerateRandomVMAC(&uuid), /*isDefault=*/true);
  }
  // The VMAC starts from the last octets of the UUID, so that it differs between nodes, and is
  // then given the form of a Random-48 address.
  BACnetSCVmac vmac = *IdentityFrom<BACnetSCVmac>(Octets(uuid).last(kScVmacLength));
  BACnetSCCommon::SetRandom48Bits(vmac);
  ChangeVmac(vmac, /*isDefault=*/true);
}

bool BACnetSCHubConnector::SetVmac(Octets vmac, uint64_t now) {
  const ReportingScope scope;
  // Remembered because connections are restarted only if the VMAC really becomes another one.
  const BACnetSCVmac previous = vmac_;
  if (vmac.empty()) {
    SetDefaultVmac();
  } else {
    const auto given = IdentityFrom<BACnetSCVmac>(vmac);
    // The checks come before ChangeVmac, so a rejected value leaves the old VMAC and its
    // connections alone.
    if (!given) return Log().Error("Invalid VMAC, must be an octet string of length %zu", kScVmacLength);
    if (given == BACnetSCVmac{}) return Log().Error("Invalid VMAC, X'000000000000' is reserved");
    if (given == kBroadcastVmac) return Log().Error("Invalid VMAC, X'FFFFFFFFFFFF' is reserved for broadcast");
    ChangeVmac(*given, /*isDefault=*/false);
  }
  if (vmac_ != previous) RestartConnectionsForNewVmac(now);
  return true;
}

void BACnetSCHubConnector::OnUuidSet() {
  // A VMAC that was set explicitly stays when the UUID arrives; only a default or reserved one is
  // derived anew.
  if (isDefaultVmac_ || BACnetSCCommon::IsReservedVmac(vmac_)) SetVmac({}, /*now=*/0);
}

void BACnetSCHubConnector::RegenerateVmacAfterDuplicate(bool restartConnections, uint64_t now) {
  // Not marked as default, so that a UUID set later does not replace it.
  ChangeVmac(BACnetSCCommon::GenerateRandomVMAC(&link_->GetUuid()), /*isDefault=*/false);
  if (restartConnections) RestartConnectionsForNewVmac(now);
}

void BACnetSCHubConnector::SetHelloCapabilities(uint8_t capabilities) {
  // Before the data link has its callbacks there is no connection to make again.
  if (std::exchange(helloCapabilities_, capabilities) != capabilities && link_->HasCallbacks()) DisconnectAll();
}

// The hubs

bool BACnetSCHubConnector::SetHubWebsocketUri(Hub& hub, std::string_view uri, const LogSite& site) {
  // An empty URI also unsets the hub, whereas the URIs rejected further down leave it as it was.
  if (uri.empty()) {
    site.Error("Invalid websocketUri, cannot be null or an empty string");
    ClearHub(hub);
    return false;
  }
  if (uri.size() > BACNET_SC_MAX_URI_LENGTH) {
    return site.Error("websocketUri length=[%zu] exceeds BACNET_SC_MAX_URI_LENGTH=[%u]", uri.size(),
                      BACNET_SC_MAX_URI_LENGTH);
  }
  if (!BACnetSCCommon::HasWssScheme(uri)) return site.Error("websocketUri must use the wss scheme");
  if (!BACnetSCHubConnectorHelpers::IsWellFormedWebsocketUriAuthority(uri)) {
    return site.Error("websocketUri=[%s] has a malformed authority (host and port)", EscapeForLog(uri).c_str());
  }
  // Setting the URI that the hub already has keeps its connection, its last error and its retry
  // state.
  if (!hub.HasUri(uri)) {
    // Copied before anything changes, so that a URI that memory cannot hold leaves the hub as it was.
    std::string taken;
    if (!TryAllocate([&] { taken = uri; })) return site.Error("Out of memory");
    TakeHubUri(hub, std::move(taken));
  }
  // Said each time the failover is given the primary's URI, and by nothing else.
  if (&hub == &failover_ && failover_.uri == primary_.uri) {
    site.Notice("The failover hub URI is the primary hub URI; the failover hub is not used (#3778)");
  }
  return true;
}

void BACnetSCHubConnector::TakeHubUri(Hub& hub, std::string&& uri) {
  // The websocket is closed while the hub still has the old URI. The last error and the retry wait
  // belonged to that URI and must not hold back the new one.
  CloseHubWebsocket(hub);
  hub.lastError.reset();
  hub.ClearRetry();
  hub.uri = std::move(uri);
  link_->NoteStatusChange();
}

std::optional<BACnetSCHubConnector::Configuration> BACnetSCHubConnector::SaveConfiguration() const {
  std::optional<Configuration> saved;
  // If memory runs out for either URI, the result stays empty, so the caller must check it before
  // counting on a way back.
  TryAllocate([&] { saved.emplace(vmac_, isDefaultVmac_, primary_.uri, failover_.uri); });
  return saved;
}

void BACnetSCHubConnector::RestoreVmac(const BACnetSCVmac& vmac, bool isDefault, uint64_t now) {
  const ReportingScope scope;
  if (vmac_ != vmac) {
    ChangeVmac(vmac, isDefault);
    RestartConnectionsForNewVmac(now);
  }
  // Set even when the VMAC is unchanged, because the mark alone may differ, and OnUuidSet depends
  // on it.
  isDefaultVmac_ = isDefault;
}

void BACnetSCHubConnector::RestoreConfiguration(Configuration&& saved, uint64_t now) {
  const ReportingScope scope;
  RestoreVmac(saved.vmac, saved.isDefaultVmac, now);
  // The primary comes first, since clearing it closes the websockets of both hubs.
  for (auto [hub, uri] : {std::pair{&primary_, &saved.primaryUri}, std::pair{&failover_, &saved.failoverUri}}) {
    // A hub whose URI did not change keeps its connection through the restoration.
    if (hub->HasUri(*uri)) continue;
    if (uri->empty()) {
      // The saved hub had no URI, so the one set since then is removed together with its last
      // error.
      hub == &primary_ ? ClearPrimaryHub() : ClearFailoverHub();
    } else {
      TakeHubUri(*hub, std::move(*uri));
    }
  }
}

void BACnetSCHubConnector::ClearHub(Hub& hub) {
  // Without a primary hub the failover connection is closed as well, though the failover keeps its
  // URI.
  if (&hub == &primary_) {
    CloseBothHubWebsockets();
  } else {
    CloseHubWebsocket(hub);
    // The machine must not go on to dial a hub that has no URI.
    if (machineState_ == MachineState::failoverConnecting) SetStateMachineState(MachineState::start);
  }
  // Comes after the closing, which still works on the hub as it was configured.
  hub.Clear();
  link_->NoteStatusChange();
}

void BACnetSCHubConnector::ClearPrimaryHub() {
  ClearHub(primary_);
  primary_.lastError.reset();
}

void BACnetSCHubConnector::ClearFailoverHub() {
  ClearHub(failover_);
  failover_.lastError.reset();
}

BACnetSCWebsocket* BACnetSCHubConnector::GetWebSocket(std::string_view uri) {
  const ReportingScope scope;
  if (uri.empty()) return Log().Error("Invalid websocketUri, cannot be an empty string");
  if (Hub* hub = FindHub(uri)) return hub;
  return Log().Error("Neither the primary or the failover hub websocket has a websocketUri=[%s]",
                     EscapeForLog(uri).c_str());
}

bool BACnetSCHubConnector::IsConnectedToUri(std::string_view uri) const {
  const ReportingScope scope;
  if (uri.empty()) return Log().Error("WebsocketUri does not exist");
  return IsHubUri(uri);
}

BACnetSCHubConnector::Hub* BACnetSCHubConnector::FindHub(std::string_view uri) {
  // When both hubs have the same URI, the primary is the one found.
  if (primary_.HasUri(uri)) return &primary_;
  return failover_.HasUri(uri) ? &failover_ : nullptr;
}

bool BACnetSCHubConnector::IsAwaitingConnectAccept() const {
  // Either hub may be the one that has sent its Connect-Request and waits for the answer.
  constexpr auto kAwaitingAccept = BACnetSCInitiatingPeerConnectionState::awaitingAccept;
  return primary_.IsIn(kAwaitingAccept) || failover_.IsIn(kAwaitingAccept);
}

const BACnetSCWebsocket* BACnetSCHubConnector::GetConnectedWebsocket() const {
  // Only a completed connection counts. While the connector is still connecting, the result is
  // null, and GetConnectedHubUri is empty.
  if (state_ == SCHubConnectorState::connectedToPrimary) return &primary_;
  return state_ == SCHubConnectorState::connectedToFailover ? &failover_ : nullptr;
}

std::string_view BACnetSCHubConnector::GetConnectedHubUri() const {
  const BACnetSCWebsocket* hub = GetConnectedWebsocket();
  return hub ? hub->uri : std::string_view();
}

bool BACnetSCHubConnector::FitsConnectedHubMaximums(size_t bvlcLength, size_t npduLength) const {
  const BACnetSCWebsocket* hub = GetConnectedWebsocket();
  // Without a connected hub there are no advertised limits to break, so every length passes.
  return !hub ||
         BACnetDataLinkSC::FitsAdvertisedMaximums(hub->peer.maximums, bvlcLength, npduLength, "the hub connection");
}

// Routers

void BACnetSCHubConnector::LearnRoutes(const BACnetNPDU& npdu, const BACnetNetworkParameters& parameters) {
  // Without a VMAC of the sender there is nobody to route to, so nothing is learned.
  const auto router = IdentityFrom<BACnetSCVmac>(parameters.GetScVmac());
  if (!router) return;
  // A source network in the NPDU shows that its sender routes for that network, so ordinary
  // traffic teaches routes too.
  if (npdu.HasSourceSpecifier()) AddRoute(npdu.GetSourceNetwork(), *router);
  if (const auto* announcement = npdu.GetNetworkLayerMessageAs<BACnetIAmRouterToNetwork>()) {
    // One announcement can name several networks, all reached through the same router.
    for (const uint16_t network : announcement->GetNetworkNumbers()) AddRoute(network, *router);
  }
}

std::optional<BACnetSCVmac> BACnetSCHubConnector::FindRouteVmac(uint16_t network) const {
  const auto route = std::ranges::find(routes_, network, &Route::network);
  // Nothing found is an ordinary result: Transmission then broadcasts the frame on the hub route.
  if (route == routes_.end()) return std::nullopt;
  return route->router;
}

void BACnetSCHubConnector::AddRoute(uint16_t network, const BACnetSCVmac& router) {
  if (!IsNetworkNumber(network)) return;
  if (const auto route = std::ranges::find(routes_, network, &Route::network); route != routes_.end()) {
    // The newest router for a network wins. The route keeps its place, so being renewed does not
    // make it younger for the eviction below.
    route->router = router;
    return;
  }
  // Added before the oldest makes room, so that memory that runs out loses no route.
  if (!TryAllocate([&] { routes_.push_back({network, router}); })) {
    Log()
        .Named("QVRBACnetStack::BACnetSCHubConnector::LearnRoutes")
        .Error("Out of memory learning the route to network=[%u]; its frames go to the hub", network);
    return;
  }
  // The list is one over its limit for a moment. The front is the network that was learned first,
  // not the one least used.
  if (routes_.size() > kMaxRoutes) routes_.erase(routes_.begin());
}

}  // namespace QVRBACnetStack
