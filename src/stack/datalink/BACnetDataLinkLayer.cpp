/*
 * Owns the data links in one pool per link type, with a responding state machine that they share,
 * and decides which link serves which Network Port. The links are built at construction, but one
 * is initialized and looped only once it counts as in use. A claim goes to the link that already
 * holds it, then to a free one in use, and last to the next unused link of the pool. IPv6 differs
 * in having a single link, which passes from port to port.
 */
#include "stack/datalink/BACnetDataLinkLayer.h"

#include <cstdio>

#include "stack/database/BACnetDatabase.h"
#include "stack/datalink/DataLinkKinds.h"
#include "stack/datalink/ipv4/BACnetDataLinkIPv4.h"
#include "stack/datalink/ipv6/BACnetDataLinkIPv6.h"
#include "stack/datalink/mstp/BACnetDataLinkMSTP.h"
#include "stack/datalink/sc/BACnetDataLinkSC.h"
#include "stack/network/BACnetNetworkLayer.h"
#include "stack/transaction/BACnetRespondingStateMachine.h"

namespace QVRBACnetStack {
namespace {

// The cast is unchecked, so Link must be the class with which the constructor filled that pool. An
// index past the end gives null.
template <class Link>
Link* LinkAt(std::span<const std::unique_ptr<BACnetDataLink>> links, size_t index) {
  return index < links.size() ? static_cast<Link*>(links[index].get()) : nullptr;
}

// A pooled data link as the refusal of its start names it.
const char* GetStartName(DataLinkType type) {
  // IPv6 would come out as "SC" here; InitializeServices reports it with a message of its own
  // before asking.
  if (type == DataLinkType::ipv4) return "Ipv4";
  return type == DataLinkType::mstp ? "MSTP" : "SC";
}

}  // namespace

BACnetDataLinkLayer::BACnetDataLinkLayer() : respondingStateMachine_(std::make_unique<BACnetRespondingStateMachine>()) {
  for (Link& link : PoolOf(DataLinkType::ipv4).links) link = std::make_unique<BACnetDataLinkIPv4>();
  for (Link& link : PoolOf(DataLinkType::mstp).links) link = std::make_unique<BACnetDataLinkMSTP>();
  for (Link& link : PoolOf(DataLinkType::sc).links) link = std::make_unique<BACnetDataLinkSC>();
  // Only the first slot of this pool is filled.
  PoolOf(DataLinkType::ipv6).links.front() = std::make_unique<BACnetDataLinkIPv6>();
}

BACnetDataLinkLayer::~BACnetDataLinkLayer() = default;

bool BACnetDataLinkLayer::InitializeServices(const BACnetStackCallbacks& callbacks, BACnetDatabase& database,
                                             BACnetNetworkLayer& networkLayer) {
  callbacks_ = &callbacks;
  database_ = &database;
  networkLayer_ = &networkLayer;
  networkLayer.SetDataLinkLayer(*this);
  respondingStateMachine_->InitializeServices(callbacks);
  // Stops at the first link that fails, leaving the ones before it initialized and the ones after
  // it not.
  for (const DataLinkType type : kDataLinkTypes) {
    for (size_t index = 0; index < InUse(type).size(); ++index) {
      if (Initialize(*InUse(type)[index])) continue;
      if (type == DataLinkType::ipv6) return Log().Error("Failed to initializeServices for the IPv6 DataLink");
      return Log().Error("Failed to initializeServices for the %s DataLink instance=[%zu]", GetStartName(type), index);
    }
  }
  return true;
}

bool BACnetDataLinkLayer::Initialize(BACnetDataLink& link) const {
  // Before the layer has its services this does nothing and succeeds, so a port can claim a link
  // early; InitializeServices then initializes every link in use. The four services are set
  // together, so testing one is enough.
  return !callbacks_ || link.InitializeServices(*callbacks_, *database_, *networkLayer_, *respondingStateMachine_);
}

bool BACnetDataLinkLayer::Loop() {
  respondingStateMachine_->Loop();
  bool worked = false;
  for (const DataLinkType type : kDataLinkTypes) {
    // The |= runs Loop on every link, where a short-circuiting || would skip the rest of them once
    // one had worked.
    for (const Link& link : InUse(type)) worked |= link->Loop();
  }
  return worked;
}

uint64_t BACnetDataLinkLayer::CountFramesRelayedInTransit() const {
  uint64_t count = 0;
  for (const Link& link : InUse(DataLinkType::sc)) {
    count += static_cast<const BACnetDataLinkSC&>(*link).GetHubFunction().CountFramesRelayedInTransit();
  }
  return count;
}

bool BACnetDataLinkLayer::AnySCNetworkPortCommandFailed() const {
  return Find<BACnetDataLinkSC>(DataLinkType::sc, [](auto& link) { return link.DidPortCommandsFail(); });
}

bool BACnetDataLinkLayer::HasMstpByteModePort() const {
  return Find<BACnetDataLinkMSTP>(DataLinkType::mstp, [](auto& link) { return link.IsByteModeRunning(); });
}

// Claims

BACnetDataLinkIPv4* BACnetDataLinkLayer::ClaimIpv4DataLinkForNetworkPort(NetworkPortClaim claim, Octets localAddress) {
  // Tested before claiming, so that a bad address does not use up a link. An empty address is
  // allowed and leaves the link's own address as it is.
  if (!localAddress.empty() && localAddress.size() != kIpv4MacLength) {
    return RefuseClaim(DataLinkType::ipv4, claim, "invalid local address length");
  }
  auto* link = static_cast<BACnetDataLinkIPv4*>(Claim(DataLinkType::ipv4, claim));
  if (link && !localAddress.empty()) link->SetLocalAddress(localAddress);
  return link;
}

BACnetDataLinkMSTP* BACnetDataLinkLayer::ClaimMstpDataLinkForNetworkPort(NetworkPortClaim claim, Octets mac) {
  if (!mac.empty() && mac.size() != kMstpMacLength)
    return RefuseClaim(DataLinkType::mstp, claim, "invalid MAC address length");
  auto* link = static_cast<BACnetDataLinkMSTP*>(Claim(DataLinkType::mstp, claim));
  if (link && !mac.empty()) link->SetMac(mac);
  return link;
}

BACnetDataLink* BACnetDataLinkLayer::Claim(DataLinkType type, NetworkPortClaim claim, const LogSite& site) {
  BACnetDataLink* link = FindClaimable(type, claim);
  // The pool is full only if no link in use can be claimed either. With kMaxInstances at 2 and
  // both links claimed, a third port is refused, while either of the two owners can claim again
  // and gets its own link.
  if (!link && InUse(type).size() == kMaxInstances) {
    LogText reason;
    std::snprintf(reason.text, sizeof reason.text,
                  "all %zu instance(s) are already claimed by other Network Port objects (%s)", kMaxInstances,
                  NamesOf(type).limit);
    return RefuseClaim(type, claim, reason.c_str(), site);
  }
  if (!link) link = BringIntoUse(type, site);
  if (link) link->ClaimForNetworkPort(claim);
  return link;
}

// The Failed result converts to the pointer types of the claiming functions, so they log and
// return a refusal in one statement.
Failed BACnetDataLinkLayer::RefuseClaim(DataLinkType type, NetworkPortClaim claim, const char* reason,
                                        const LogSite& site) {
  return site.Error("Cannot claim a %s data link instance for device=[%u] object=[%u]: %s", NamesOf(type).standard,
                    claim.deviceInstance, claim.networkPortInstance, reason);
}

BACnetDataLinkSC* BACnetDataLinkLayer::ClaimSCDataLinkForNetworkPort(NetworkPortClaim claim) {
  // A link found here keeps the configuration and router bindings it has; only one newly brought
  // into use goes through the steps at the end.
  if (auto* link = static_cast<BACnetDataLinkSC*>(FindClaimable(DataLinkType::sc, claim))) {
    link->ClaimForNetworkPort(claim);
    return link;
  }
  if (GetSCDataLinkCount() == kMaxInstances) {
    return Log().Error(
        "Cannot serve BACnet/SC Network Port object=[%u]: all [%zu] BACnet/SC data link instances are already assigned "
        "to other Network Port objects. Raise STACK_OPTION_MAX_DATA_LINK_INSTANCES_SC to support more BACnet/SC ports.",
        claim.networkPortInstance, kMaxInstances);
  }
  auto* link = static_cast<BACnetDataLinkSC*>(BringIntoUse(DataLinkType::sc));
  if (!link) return nullptr;
  // A link fresh from the pool has not been configured yet, so it starts from the settings of the
  // first BACnet/SC link.
  link->CopyConfigurationFrom(GetFirstSCDataLink());
  link->ClaimForNetworkPort(claim);
  RebindRouterPorts();
  return link;
}

// The only link is free again once its port has been deleted.
BACnetDataLinkIPv6* BACnetDataLinkLayer::ClaimIpv6DataLinkForNetworkPort(NetworkPortClaim claim) {
  BACnetDataLinkIPv6& link = GetIpv6DataLink();
  if (link.GetClaim() == claim) return &link;
  if (link.IsClaimed()) {
    const BACnetDBDevice* owner = link.FindClaimingDevice();
    // The claim holds only while both the device and its Network Port object exist. Once either is
    // gone, the link is released and bound to the new port.
    if (owner && owner->GetDBObject({ObjectType::networkPort, link.GetNetworkPortInstance()})) {
      return Log().Error(
          "Cannot serve BACnet/IPv6 Network Port object=[%u]: the BACnet/IPv6 data link already serves Network Port "
          "object=[%u]",
          claim.networkPortInstance, link.GetNetworkPortInstance());
    }
    link.ReleaseNetworkPort();
  }
  link.BindNetworkPort(claim);
  return &link;
}

// The link that has this claim already, or else a free one.
BACnetDataLink* BACnetDataLinkLayer::FindClaimable(DataLinkType type, NetworkPortClaim claim) const {
  // The port's own link must be sought first. If link 0 has become free while link 1 holds this
  // claim, looking for a free link first would pick 0 and leave the port with two.
  BACnetDataLink* own = Find(type, [&](auto& link) { return link.GetClaim() == claim; });
  return own ? own : Find(type, [](auto& link) { return !link.IsClaimed(); });
}

// The caller must have made sure that the pool is not full, as the index is not checked here.
BACnetDataLink* BACnetDataLinkLayer::BringIntoUse(DataLinkType type, const LogSite& site) {
  Pool& pool = PoolOf(type);
  if (!Initialize(*pool.links[pool.inUse])) {
    return site.Error("Failed to initialize services for %s datalink instance=[%zu]", NamesOf(type).standard,
                      pool.inUse);
  }
  // Counted only after a successful start, so a link that failed stays out of use and the next
  // call tries the same one again. With one link in use, this returns links[1] and leaves the
  // count at 2.
  return pool.links[pool.inUse++].get();
}

// Claims name their device by number, so they must follow a renumbering, or FindClaimingDevice
// would no longer find the device.
void BACnetDataLinkLayer::RenumberDevice(uint32_t oldInstance, uint32_t newInstance) {
  respondingStateMachine_->RenumberDevice(oldInstance, newInstance);
  for (const DataLinkType type : kDataLinkTypes) {
    for (const Link& link : InUse(type)) link->RenumberDevice(oldInstance, newInstance);
  }
}

// Finding a link

BACnetDataLink* BACnetDataLinkLayer::FindByPort(DataLinkType type, uint32_t networkPortInstance) const {
  // An unclaimed link reports BACNET_NETWORK_PORT_DEFAULT as its port, so without the IsClaimed
  // test a search for that number would return a free link. The device is not compared.
  return Find(type,
              [&](auto& link) { return link.IsClaimed() && link.GetNetworkPortInstance() == networkPortInstance; });
}

BACnetDataLink* BACnetDataLinkLayer::FindDataLinkForNetworkPort(uint32_t networkPortInstance) const {
  // MS/TP is left out and has its own lookup below. If links of two kinds serve the same instance
  // number, the earlier kind in this list wins.
  for (const DataLinkType type : {DataLinkType::ipv4, DataLinkType::sc, DataLinkType::ipv6}) {
    if (BACnetDataLink* link = FindByPort(type, networkPortInstance)) return link;
  }
  return nullptr;
}

BACnetDataLinkMSTP* BACnetDataLinkLayer::FindMstpDataLinkForNetworkPort(uint32_t networkPortInstance) const {
  return static_cast<BACnetDataLinkMSTP*>(FindByPort(DataLinkType::mstp, networkPortInstance));
}

BACnetDataLinkIPv4* BACnetDataLinkLayer::GetIpv4DataLinkForNetworkPort(uint32_t networkPortInstance) const {
  return static_cast<BACnetDataLinkIPv4*>(FindByPort(DataLinkType::ipv4, networkPortInstance));
}

BACnetDataLinkIPv4* BACnetDataLinkLayer::FindIpv4DataLink(NetworkPortClaim claim) const {
  // Compares the device as well as the port, unlike GetIpv4DataLinkForNetworkPort, so it tells
  // apart two devices that use the same port number.
  return Find<BACnetDataLinkIPv4>(DataLinkType::ipv4, [&](auto& link) { return link.GetClaim() == claim; });
}

BACnetDataLinkIPv4* BACnetDataLinkLayer::FindIpv4DataLinkByLocalAddress(Octets address) const {
  // A link whose address is still unknown reports an empty one, which an empty search address
  // would otherwise match.
  if (address.size() != kIpv4MacLength) return nullptr;
  return Find<BACnetDataLinkIPv4>(DataLinkType::ipv4,
                                  [&](auto& link) { return std::ranges::equal(link.GetLocalIpv4Address(), address); });
}

// A routed packet is addressed to a bare accept URI, which is nobody's connection.
BACnetDataLinkSC* BACnetDataLinkLayer::FindSCDataLinkForConnection(std::string_view connectionString) const {
  if (connectionString.empty()) return nullptr;
  auto* owner =
      Find<BACnetDataLinkSC>(DataLinkType::sc, [&](auto& link) { return link.OwnsConnection(connectionString); });
  // A link that owns the connection takes precedence over one that merely serves the URI.
  return owner ? owner : FindSCDataLinkByWebsocketUri(connectionString);
}

BACnetDataLinkSC* BACnetDataLinkLayer::FindSCDataLinkByWebsocketUri(std::string_view uri) const {
  if (uri.empty()) return nullptr;
  return Find<BACnetDataLinkSC>(DataLinkType::sc, [&](auto& link) { return link.ServesUri(uri); });
}

BACnetDataLinkIPv4* BACnetDataLinkLayer::GetIpv4DataLink(size_t index) const {
  return LinkAt<BACnetDataLinkIPv4>(InUse(DataLinkType::ipv4), index);
}

BACnetDataLinkMSTP* BACnetDataLinkLayer::GetMstpDataLink(size_t index) const {
  return LinkAt<BACnetDataLinkMSTP>(InUse(DataLinkType::mstp), index);
}

BACnetDataLinkIPv6& BACnetDataLinkLayer::GetIpv6DataLink() const {
  // Dereferenced without a test, so the IPv6 link has to count as in use whenever this is called.
  return *LinkAt<BACnetDataLinkIPv6>(InUse(DataLinkType::ipv6), 0);
}

BACnetDataLinkSC* BACnetDataLinkLayer::GetSCDataLink(size_t index) const {
  // The index runs over the links in use, so it gives null for a link that is built but not yet in
  // use.
  return LinkAt<BACnetDataLinkSC>(InUse(DataLinkType::sc), index);
}

}  // namespace QVRBACnetStack
