#include "stack/datalink/sc/connector/BACnetSCHubConnector.h"

#include "stack/datalink/sc/BACnetDataLinkSC.h"
#include "stack/network/messages/NetworkListMessages.h"

namespace QVRBACnetStack {

void BACnetSCHubConnector::ResetToDefaults() { *this = BACnetSCHubConnector(*link_); }

// The node

void BACnetSCHubConnector::SetDefaultVmac() {
  isDefaultVmac_ = true;
  const BACnetSCUuid& uuid = link_->GetUuid();
  if (uuid == BACnetSCUuid{}) {
    Log().Notice("BACnetSC: no UUID yet; using a random Random-48 VMAC until the UUID is set");
    vmac_ = BACnetSCCommon::GenerateRandomVMAC(&uuid);
    return;
  }
  std::ranges::copy(Octets(uuid).last(vmac_.size()), vmac_.begin());
  BACnetSCCommon::SetRandom48Bits(vmac_);
}

void BACnetSCHubConnector::OnUuidSet() {
  if (isDefaultVmac_ || BACnetSCCommon::IsReservedVmac(vmac_)) SetDefaultVmac();
}

// The hubs

BACnetSCWebsocket* BACnetSCHubConnector::FindWebsocket(std::string_view uri) {
  if (primary_.HasUri(uri)) return &primary_;
  return failover_.HasUri(uri) ? &failover_ : nullptr;
}

bool BACnetSCHubConnector::IsAwaitingConnectAccept() const {
  constexpr auto kAwaitingAccept = BACnetSCInitiatingPeerConnectionState::awaitingAccept;
  return primary_.IsIn(kAwaitingAccept) || failover_.IsIn(kAwaitingAccept);
}

const BACnetSCWebsocket* BACnetSCHubConnector::GetConnectedWebsocket() const {
  if (state_ == SCHubConnectorState::connectedToPrimary) return &primary_;
  return state_ == SCHubConnectorState::connectedToFailover ? &failover_ : nullptr;
}

std::string_view BACnetSCHubConnector::GetConnectedHubUri() const {
  const BACnetSCWebsocket* hub = GetConnectedWebsocket();
  return hub ? hub->uri : std::string_view();
}

bool BACnetSCHubConnector::FitsConnectedHubMaximums(size_t bvlcLength, size_t npduLength) const {
  const BACnetSCWebsocket* hub = GetConnectedWebsocket();
  return !hub ||
         BACnetDataLinkSC::FitsAdvertisedMaximums(hub->peer.maximums, bvlcLength, npduLength, "the hub connection");
}

// Routers

void BACnetSCHubConnector::LearnRoutes(const BACnetNPDU& npdu, const BACnetNetworkParameters& parameters) {
  const auto router = IdentityFrom<BACnetSCVmac>(parameters.GetScVmac());
  if (!router) return;
  if (npdu.HasSourceSpecifier()) AddRoute(npdu.GetSourceNetwork(), *router);
  if (const auto* announcement = npdu.GetNetworkLayerMessageAs<BACnetIAmRouterToNetwork>()) {
    for (const uint16_t network : announcement->GetNetworkNumbers()) AddRoute(network, *router);
  }
}

std::optional<BACnetSCVmac> BACnetSCHubConnector::FindRouteVmac(uint16_t network) const {
  const auto route = std::ranges::find(routes_, network, &Route::network);
  if (route == routes_.end()) return std::nullopt;
  return route->router;
}

void BACnetSCHubConnector::AddRoute(uint16_t network, const BACnetSCVmac& router) {
  if (!IsNetworkNumber(network)) return;
  if (const auto route = std::ranges::find(routes_, network, &Route::network); route != routes_.end()) {
    route->router = router;
    return;
  }
  if (routes_.size() == kMaxRoutes) routes_.erase(routes_.begin());
  routes_.push_back({network, router});
}

}  // namespace QVRBACnetStack
