#pragma once

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "stack/datalink/BACnetDataLink.h"

namespace QVRBACnetStack {

class BACnetDataLinkIPv4;
class BACnetDataLinkIPv6;
class BACnetDataLinkMSTP;
class BACnetDataLinkSC;

// A device's own BACnet address.
struct DeviceAddress {
  uint16_t network = kLocalNetwork;
  SourceAddress mac;
};

// What a BACnet/IP Network Port says of its host.
struct Ipv4HostInfo {
  std::array<uint8_t, kIpv4MacLength> address{};
  std::array<uint8_t, kIpv4HostLength> subnetMask{};
};

// Owns every data link. It gives each to the Network Port that claims it, finds the link for a frame that comes in or
// goes out, and binds the links to the ports of the router.
class BACnetDataLinkLayer {
 public:
  // Of each kind but BACnet/IPv6, of which there is one.
  static constexpr size_t kMaxInstances = 2;

  BACnetDataLinkLayer();
  ~BACnetDataLinkLayer();

  bool InitializeServices(const BACnetStackCallbacks& callbacks, BACnetDatabase& database,
                          BACnetNetworkLayer& networkLayer);
  bool Loop();
  bool AnySCNetworkPortCommandFailed() const;
  // Frames that a hub function passed from one peer to another, and that changed nothing here.
  uint64_t CountFramesRelayedInTransit() const;
  bool HasMstpByteModePort() const;

  // Claims. The same port always gets the same link; null when none is left.

  BACnetDataLinkIPv4* ClaimIpv4DataLinkForNetworkPort(NetworkPortClaim claim, Octets localAddress = {});
  BACnetDataLinkMSTP* ClaimMstpDataLinkForNetworkPort(NetworkPortClaim claim, Octets mac = {});
  BACnetDataLinkSC* ClaimSCDataLinkForNetworkPort(NetworkPortClaim claim);
  BACnetDataLinkIPv6* ClaimIpv6DataLinkForNetworkPort(NetworkPortClaim claim);
  void RenumberDevice(uint32_t oldInstance, uint32_t newInstance);

  // Frames

  bool ProcessIncomingPacketForPort(Octets frame, Octets source, Octets destination, uint32_t networkPortInstance);
  bool ProcessIncomingPacket(Octets frame, Octets source, Octets destination, DataLinkType type,
                             uint32_t networkPortInstance);
  bool ProcessOutgoingPacket(BACnetDBDevice* device, BACnetNetworkParameters& parameters, DataLinkType type,
                             BACnetPacket& packet, uint32_t networkPortInstance = BACNET_NETWORK_PORT_DEFAULT);
  // The link that sends for a port; null, and a log line, for none.
  BACnetDataLink* ResolveOutgoingDataLink(uint32_t networkPortInstance);
  // Why the last ProcessOutgoingPacket failed, where its size was not to blame.
  bool WasLastSendRefused() const { return lastSendRefused_; }
  bool DidLastHostSendFail() const { return lastHostSendFailed_; }
  // A stored frame, for the two links that do not simply hand it to the host. They answer the octets sent, or nothing
  // when the frame is not theirs.
  std::optional<size_t> SendEncodedToIpv6(Octets frame, Octets destination, bool broadcast);
  std::optional<size_t> SendEncodedToMstpPort(Octets frame, Octets destination, uint32_t networkPortInstance,
                                              bool broadcast);

  // Router ports

  // An empty MAC is a broadcast.
  bool SendRoutedPacket(uint8_t routerPortId, DataLinkType type, BACnetPacket& packet, Octets mac);
  void RebindRouterPorts();
  // False when the link serves another port, which marks it conflicting, or was marked so before.
  static bool ApplyRouterPortBinding(uint8_t routerPortId, BACnetDataLink& link);
  // The link of that kind that is bound to the port; for BACnet/IPv6 its only link. Two ports may lead to one link.
  BACnetDataLink* FindDataLinkByRouterPortId(DataLinkType type, uint8_t routerPortId) const;
  BACnetDataLinkIPv4* FindIpv4DataLinkByRouterPortId(uint8_t routerPortId) const;
  BACnetDataLinkMSTP* FindMstpDataLinkByRouterPortId(uint8_t routerPortId) const;
  bool IsSCRouterPortUnavailable(uint8_t routerPortId) const;

  // The host

  // By the first claimed port that has a network number and a MAC.
  std::optional<DeviceAddress> GetDeviceAddress(const BACnetDBDevice& device) const;
  static std::optional<Ipv4HostInfo> ReadIpv4HostInfoFromNetworkPort(BACnetDBDevice& device,
                                                                     uint32_t networkPortInstance,
                                                                     const BACnetStackCallbacks& callbacks,
                                                                     bool logFailures);
  // Answers how many links changed.
  size_t RefreshIpv4HostInfo();

  // Finding a link among those in use; null for none.

  // Of any kind but MS/TP.
  BACnetDataLink* FindDataLinkForNetworkPort(uint32_t networkPortInstance) const;
  BACnetDataLinkMSTP* FindMstpDataLinkForNetworkPort(uint32_t networkPortInstance) const;
  BACnetDataLinkIPv4* GetIpv4DataLinkForNetworkPort(uint32_t networkPortInstance) const;
  BACnetDataLinkIPv4* FindIpv4DataLink(NetworkPortClaim claim) const;
  BACnetDataLinkIPv4* FindIpv4DataLinkByLocalAddress(Octets address) const;
  BACnetDataLinkSC* FindSCDataLinkForConnection(std::string_view connectionString) const;
  BACnetDataLinkSC* FindSCDataLinkByWebsocketUri(std::string_view uri) const;

  std::span<const std::unique_ptr<BACnetDataLink>> GetDataLinks(DataLinkType type) const { return InUse(type); }
  BACnetDataLinkIPv4* GetIpv4DataLink(size_t index) const;
  BACnetDataLinkMSTP* GetMstpDataLink(size_t index) const;
  BACnetDataLinkSC* GetSCDataLink(size_t index) const;
  size_t GetIpv4DataLinkCount() const { return InUse(DataLinkType::ipv4).size(); }
  size_t GetMstpDataLinkCount() const { return InUse(DataLinkType::mstp).size(); }
  size_t GetSCDataLinkCount() const { return InUse(DataLinkType::sc).size(); }
  // The first of each kind is always in use.
  BACnetDataLinkMSTP& GetFirstMstpDataLink() const { return *GetMstpDataLink(0); }
  BACnetDataLinkSC& GetFirstSCDataLink() const { return *GetSCDataLink(0); }
  BACnetDataLinkIPv6& GetIpv6DataLink() const;

  BACnetRespondingStateMachine& GetRespondingStateMachine() const { return *respondingStateMachine_; }

 private:
  using Link = std::unique_ptr<BACnetDataLink>;

  // The links of one kind. Those in use come first, and their count only grows.
  struct Pool {
    std::array<Link, kMaxInstances> links;
    size_t inUse = 1;
  };

  std::span<const Link> InUse(DataLinkType type) const {
    const Pool& pool = pools_[static_cast<size_t>(type)];
    return {pool.links.data(), pool.inUse};
  }
  Pool& PoolOf(DataLinkType type) { return pools_[static_cast<size_t>(type)]; }
  // `Class` is the class of that kind's links.
  template <class Class = BACnetDataLink, class Predicate>
  Class* Find(DataLinkType type, Predicate matches) const {
    for (const Link& link : InUse(type)) {
      if (matches(static_cast<Class&>(*link))) return static_cast<Class*>(link.get());
    }
    return nullptr;
  }
  BACnetDataLink* FindByPort(DataLinkType type, uint32_t networkPortInstance) const;
  BACnetDataLink* FindClaimable(DataLinkType type, NetworkPortClaim claim) const;
  BACnetDataLink* Claim(DataLinkType type, NetworkPortClaim claim, const LogSite& site = {});
  static Failed RefuseClaim(DataLinkType type, NetworkPortClaim claim, const char* reason, const LogSite& site = {});
  BACnetDataLink* BringIntoUse(DataLinkType type, const LogSite& site = {});
  bool Initialize(BACnetDataLink& link) const;

  bool IsSupported(DataLinkType type, const LogSite& site = {}) const;
  BACnetDataLink* ResolveIncomingDataLink(uint32_t networkPortInstance);
  BACnetDataLink& ChooseIncomingDataLink(DataLinkType type, Octets source, Octets destination, uint32_t port) const;
  BACnetDataLink& ChooseOutgoingDataLink(DataLinkType type, const BACnetNetworkParameters& parameters,
                                         uint32_t port) const;

  // Of the link's Network Port; 0 for none.
  static uint16_t GetNetworkNumberOf(const BACnetDataLink& link);
  void RebindRouterPorts(DataLinkType type);
  BACnetDataLink* FindDataLinkForNetworkNumber(DataLinkType type, uint16_t network) const;
  BACnetDataLink* ResolveRouterPort(DataLinkType type, uint8_t routerPortId) const;
  bool AddressRoutedSCPacket(uint8_t routerPortId, BACnetPacket& packet, Octets mac,
                             BACnetNetworkParameters& parameters);

  std::array<Pool, 4> pools_;  // by DataLinkType
  std::unique_ptr<BACnetRespondingStateMachine> respondingStateMachine_;
  const BACnetStackCallbacks* callbacks_ = nullptr;
  BACnetDatabase* database_ = nullptr;
  BACnetNetworkLayer* networkLayer_ = nullptr;
  bool incomingDefaultPortReported_ = false;
  bool outgoingDefaultPortReported_ = false;
  bool lastSendRefused_ = false;
  bool lastHostSendFailed_ = false;
};

}  // namespace QVRBACnetStack
