#pragma once

#include <array>
#include <optional>
#include <span>
#include <vector>

#include "stack/network/BACnetLearnedRouteCache.h"
#include "stack/network/BACnetNetworkParameters.h"
#include "stack/network/BACnetPacket.h"
#include "stack/network/router/BACnetPhysicalRouter.h"
#include "stack/network/router/BACnetVirtualRouter.h"

namespace QVRBACnetStack {

class BACnetDatabase;
class BACnetDataLink;
class BACnetDataLinkLayer;
class BACnetDBDevice;
class DeviceAddressProxy;
struct BACnetStackCallbacks;

// What a data link is to do with an NPDU that it handed up.
enum class ReceiveResult : uint8_t {
  // The error record may say why. With unknown-network-message there, a valid outgoing packet is a reject to send.
  failed,
  // Nothing: it was routed, answered or dropped.
  handled,
  // Dispatch the APDU; or, after a network-layer message, send the outgoing packet if it is valid.
  proceed,
};

// The network layer (clause 6). Every data link hands it the NPDUs that it receives, and has it fill in those that it
// sends. With two router ports and routing switched on it is a router; it may also present virtual networks.
class BACnetNetworkLayer {
 public:
  using InternalDeliveries = std::vector<std::vector<uint8_t>>;
  static constexpr unsigned kMaxInternalDeliveries = 64;

  BACnetNetworkLayer();
  ~BACnetNetworkLayer();

  // Comes before any other use.
  void InitializeServices(const BACnetStackCallbacks& callbacks, BACnetDatabase& database);
  void SetDataLinkLayer(BACnetDataLinkLayer& dataLinkLayer) { dataLinkLayer_ = &dataLinkLayer; }
  // Once a tick each. Neither allocates or calls the host on a node that has nothing to route or announce.
  void Loop();
  void LoopVirtualRouterAnnouncements();

  BACnetPhysicalRouter& GetPhysicalRouter() { return physicalRouter_; }
  const BACnetPhysicalRouter& GetPhysicalRouter() const { return physicalRouter_; }
  BACnetVirtualRouter& GetVirtualRouter() { return virtualRouter_; }
  const BACnetVirtualRouter& GetVirtualRouter() const { return virtualRouter_; }
  const BACnetLearnedRouteCache& GetLearnedRouteCache() const { return learnedRoutes_; }
  const DeviceAddressProxy& GetAddressProxy() const { return *addressProxy_; }
  BACnetDataLinkLayer* GetDataLinkLayer() const { return dataLinkLayer_; }
  // The main device; null while the database has none.
  BACnetDBDevice* GetDefaultDevice() const;

  // Receiving. `outgoing` is an empty packet of the same data link, for an answer.

  ReceiveResult ProcessingIncomingNPDU(Octets npdu, BACnetPacket& incoming, BACnetNetworkParameters& parameters,
                                       BACnetPacket& outgoing, BACnetStackErrorContainer& error);
  // For a packet whose NPDU is decoded.
  ReceiveResult ProcessNPDU(BACnetPacket& incoming, BACnetNetworkParameters& parameters, Octets apdu,
                            BACnetPacket& outgoing, BACnetStackErrorContainer& error);
  // For BACnet/SC, which decodes the APDU itself. Nothing is learned from the source network.
  ReceiveResult ProcessNPDUOnly(BACnetPacket& incoming, BACnetNetworkParameters& parameters, BACnetPacket& outgoing,
                                BACnetStackErrorContainer& error, Octets apdu);
  // The local devices that an APDU under this header is for.
  std::vector<BACnetDBDevice*> GetDevicesToRespond(const BACnetNPDU& npdu) const;
  static bool IsRejectForUnknownNetworkMessage(const BACnetStackErrorContainer& error, const BACnetPacket& outgoing);
  // The router port that a message came in by; 0 for none.
  uint8_t ResolveParametersPortId(const BACnetNetworkParameters& parameters) const;
  // Takes one of the source's tokens for a Reject-Message-To-Network.
  bool AllowRejectToSource(uint8_t portId, Octets address, DataLinkType type);
  // An answer can be routed back to its SNET and SADR.
  static bool HasUsableSourceAddress(const BACnetNPDU& npdu);

  // Sending

  // Leaves an NPDU that is valid already as it is.
  bool PrepareOutgoingNPDU(const BACnetNetworkParameters& parameters, const BACnetDBDevice* device,
                           BACnetNPDU& npdu) const;
  // Our own route table's way to a remote network, if that leads through a BACnet/IP or MS/TP port.
  std::optional<ClientRoute> ResolveClientRoute(uint16_t network) const;
  // A frame from one local device to another waits here for the next tick.
  bool EnqueueInternalDelivery(Octets frame);
  InternalDeliveries TakeInternalDeliveries();

  // Virtual networks

  // The first one enables the virtual router. Each has the networks announced again.
  bool AddVirtualNetwork(uint16_t network);
  // Every data link owes the announcement of the virtual networks again.
  void RequestVirtualRouterAnnouncements() {
    virtualAnnouncements_ = {.ipv4AndMstpPending = true, .scPending = true, .announcedScPorts = {}};
  }
  bool IsIpv4AndMstpAnnouncementPending() const { return virtualAnnouncements_.ipv4AndMstpPending; }
  bool IsScAnnouncementPending() const { return virtualAnnouncements_.scPending; }
  bool AddVirtualDevice(uint16_t network, uint32_t instance) {
    return virtualRouter_.AddVirtualDevice(network, instance);
  }
  bool UpdateVirtualDeviceInstance(uint32_t oldInstance, uint32_t newInstance) {
    return virtualRouter_.UpdateVirtualDeviceInstance(oldInstance, newInstance);
  }
  const BACnetVirtualRouter::Networks& GetVirtualNetworks() const { return virtualRouter_.GetVirtualNetworks(); }
  bool IsVirtualRouterEnabled() const { return !GetVirtualNetworks().empty(); }
  bool IsVirtualNetwork(uint16_t network) const { return virtualRouter_.HasVirtualNetwork(network); }
  bool IsVirtualDevice(uint32_t instance) const { return virtualRouter_.IsVirtualDevice(instance); }
  bool IsForHostedVirtualDevice(const BACnetNPDU& npdu) const;
  bool IsBetweenVirtualDevices(const BACnetNPDU& npdu) const;
  bool IsFromMainDeviceToVirtualDevice(const BACnetNPDU& npdu) const;

  // Routing

  bool IsRouting() const { return physicalRouter_.IsRouting(); }
  bool IsRouterPortNetwork(uint16_t network) const;
  bool HasEnabledPortOnNetwork(uint16_t network) const;
  const BACnetRouterPort* FindRouterPort(uint8_t portId) const { return physicalRouter_.FindPort(portId); }
  // Whether an Initialize-Routing-Table may change the routes. It is not authenticated, so the default is no.
  void SetAcceptRoutingTableUpdates(bool accept) { acceptRoutingTableUpdates_ = accept; }
  // Sends on the messages that waited for a route to the network.
  void ReleaseHeldMessagesForNetwork(uint16_t network);

 private:
  friend class DeviceAddressProxy;

  // The most networks that one router message teaches us, or has us pass on.
  static constexpr unsigned MAX_ROUTER_NETWORK_NUMBERS_PER_MESSAGE = 16;

  enum class RoutingResult : uint8_t { local, consumed, notRouted };
  enum class ForwardResult : uint8_t { sent, discarded, tooLong };

  // Where a message came into the router, and from whom. An address that is unknown or too long is empty.
  struct Ingress {
    // Where on the port the sender is reached.
    Octets GetSenderAddress() const {
      return (port.networkType == DataLinkType::sc || senderMac.empty() ? replyAddress : senderMac).Get();
    }

    BACnetRouterPort port;
    SourceAddress senderMac;     // becomes the SADR of a message that has none
    SourceAddress replyAddress;  // the neighbour that handed it to us
  };

  // One message on its way through the router.
  struct RoutingContext {
    const BACnetNPDU& npdu;
    const BACnetPacket* packet;  // null for a message that was held
    RouteDecision decision;
    Ingress ingress;
    Octets apdu;
    bool isProxyHandled = false;  // a Who-Is that the proxied networks are spared
  };

  // Which data links still owe the announcement of the virtual networks.
  struct VirtualAnnouncements {
    bool ipv4AndMstpPending = false;
    bool scPending = false;
    std::array<std::optional<uint32_t>, 2> announcedScPorts;  // by BACnet/SC data link
  };

  // For `return Fail(Log().Error(...))`.
  static ReceiveResult Fail(Failed) { return ReceiveResult::failed; }

  RouterTime Now() const;
  bool CanRoute() const { return IsRouting() && dataLinkLayer_; }
  bool IsRouterOrVirtualRouter() const { return IsRouting() || IsVirtualRouterEnabled(); }
  std::vector<uint16_t> CollectVirtualNetworkNumbers() const;

  // Incoming
  ReceiveResult ProcessLocalNPDU(const BACnetPacket& incoming, BACnetNetworkParameters& parameters,
                                 BACnetPacket& outgoing, BACnetStackErrorContainer& error, const LogSite& site = {});
  bool IsConsumedByRouter(const BACnetPacket& incoming, const BACnetNetworkParameters& parameters, Octets apdu);
  ReceiveResult RejectUnreachableNetwork(const BACnetNPDU& npdu, const BACnetNetworkParameters& parameters,
                                         BACnetPacket& outgoing, BACnetStackErrorContainer& error, const LogSite& site);
  void RejectAddressingError(const BACnetNPDU& npdu, const BACnetNetworkParameters& parameters,
                             const BACnetStackErrorContainer& error);
  bool LearnRouterOfNetwork(uint16_t network, const BACnetNetworkParameters& parameters);
  bool IsForMainDevice(const BACnetNPDU& npdu) const;
  void AddVirtualDevicesToRespond(const BACnetNPDU& npdu, std::vector<BACnetDBDevice*>& devices) const;

  // The network-layer messages of every node
  ReceiveResult ProcessNetworkLayerMessage(const BACnetPacket& incoming, const BACnetNetworkParameters& parameters,
                                           BACnetPacket& outgoing);
  void UpdateLearnedRouteCache(const BACnetNPDU& npdu, const BACnetNetworkParameters& parameters);
  ReceiveResult ProcessWhatIsNetworkNumber(const BACnetNPDU& npdu, const BACnetNetworkParameters& parameters,
                                           BACnetPacket& outgoing);
  ReceiveResult ProcessNetworkNumberIs(const BACnetNPDU& npdu, const BACnetNetworkParameters& parameters);
  bool PrepareAnswer(const BACnetNetworkParameters& parameters, BACnetPacket& outgoing, const LogSite& site = {}) const;

  // The network-layer messages of a router
  ReceiveResult ProcessRouterMessage(const BACnetPacket& incoming, const BACnetNetworkParameters& parameters,
                                     BACnetPacket& outgoing, const LogSite& site = {});
  ReceiveResult ProcessWhoIsRouterToNetwork(const BACnetNPDU& npdu, const BACnetNetworkParameters& parameters,
                                            BACnetPacket& outgoing);
  bool AnswersForNetwork(const BACnetNPDU& npdu, const BACnetNetworkParameters& parameters, uint16_t network);
  std::vector<uint16_t> GetNetworksToAdvertise(const BACnetRouterPort& port) const;
  std::vector<uint16_t> WithoutOwnNetworks(std::span<const uint16_t> networks) const;
  void ProcessIAmRouterToNetwork(const BACnetNPDU& npdu, const BACnetNetworkParameters& parameters);
  void ProcessRouterBusyOrAvailableToNetwork(const BACnetNPDU& npdu, const BACnetNetworkParameters& parameters,
                                             bool busy);
  void ProcessRejectMessageToNetwork(const BACnetPacket& incoming, const BACnetNetworkParameters& parameters);

  ReceiveResult RejectUninterpretedLocalVendorMessage(const BACnetNPDU& npdu, const BACnetNetworkParameters& parameters,
                                                      BACnetPacket& outgoing, BACnetStackErrorContainer& error);
  ReceiveResult ProcessInitializeRoutingTable(const BACnetNPDU& npdu, const BACnetNetworkParameters& parameters,
                                              BACnetPacket& outgoing);
  ReceiveResult ProcessRoutingTableUpdate(std::span<const BACnetRoutingTableEntry> entries, BACnetPacket& outgoing);
  std::vector<BACnetRoutingTableEntry> ListRoutingTable() const;
  ReceiveResult AnswerInitializeRoutingTableQuery(std::span<const BACnetRoutingTableEntry> entries,
                                                  const BACnetNetworkParameters& parameters, BACnetPacket& outgoing);
  uint8_t FirstFreeRouterPortId(uint8_t start) const;

  // The route decision
  RoutingResult RouteIncomingNPDU(const BACnetPacket& incoming, const BACnetNetworkParameters& parameters, Octets apdu);
  RoutingResult RouteWithoutIngressPort(const BACnetNPDU& npdu) const;
  std::optional<Ingress> ResolveIngress(const BACnetNetworkParameters& parameters) const;
  RouteDecision DecideRoute(uint8_t ingressPortId, const BACnetNPDU& npdu, bool isHopCountDecremented = false) const;
  RoutingResult RouteToEgressPort(const RoutingContext& context);
  void FanOutGlobalBroadcast(const RoutingContext& context);
  std::optional<DestinationAddress> ResolveOwnMacOnRouterPort(const BACnetRouterPort& port) const;
  const BACnetDataLink* GetDataLinkOf(const BACnetRouterPort& port) const;
  bool IsDataLinkAlreadyAnnounced(const BACnetRouterPort& port, std::optional<uint8_t> excludedPortId = {}) const;

  // Forwarding and rejects
  ForwardResult ForwardNpduOutPort(const RoutingContext& context, const BACnetRouterPort& egress, Octets mac);
  static bool BuildForwardedNpdu(const RoutingContext& context, BACnetNPDU& forwarded);
  void RelayScHeaderOptions(const RoutingContext& context, const BACnetRouterPort& egress, BACnetPacket& packet) const;
  std::optional<Octets> GetEgressMac(const RoutingContext& context, const BACnetRouterPort& egress, const char* action,
                                     const LogSite& site = {}) const;
  bool SendRejectMessageToNetwork(const Ingress& ingress, NetworkRejectReason reason, const BACnetNPDU& rejected);
  void RelayRejectMessageToNetwork(const RoutingContext& context);
  static bool BuildRelayedReject(const RoutingContext& context, BACnetNPDU& relayed);
  bool SendOnPort(const BACnetRouterPort& port, BACnetPacket& packet, Octets mac = {});

  // Route search
  void SearchForRoute(const RoutingContext& context);
  HoldOutcome HoldMessage(const RoutingContext& context, bool searchSent, RouterTime now);
  bool SendWhoIsRouterToNetwork(uint16_t network, uint8_t excludedPortId, uint16_t sourceNetwork = kLocalNetwork,
                                Octets sourceMac = {});
  bool SearchOnwardForWhoIsRouterToNetwork(const BACnetNPDU& npdu, const Ingress& ingress, uint16_t network);
  void ReleaseHeldMessage(const HeldMessageSlot& message);
  std::optional<NetworkRejectReason> ForwardHeldMessage(const RoutingContext& context);
  std::optional<Ingress> ResolveIngress(const BACnetHeldMessage& header) const;
  void RetryDeferredSearches(RouterTime now);
  void ExpireHeldMessages(RouterTime now);

  // Announcements
  void SendStartupIAmRouterToNetwork();
  void SendStartupNetworkNumberIs();
  void RebroadcastRouterMessage(const BACnetRouterPort& ingress, NetworkMessageType type,
                                std::span<const uint16_t> networks);
  bool RebroadcastOnPort(const BACnetRouterPort& port, NetworkMessageType type, std::span<const uint16_t> networks);
  void AnnounceVirtualNetworksToHubs();
  void AnnounceVirtualNetworksOnIpv4AndMstp();
  void SendVirtualRouterStartupAnnouncementOnPort(const BACnetDataLink& link, Octets hubUri = {});

  const BACnetStackCallbacks* callbacks_ = nullptr;
  BACnetDatabase* database_ = nullptr;
  BACnetDataLinkLayer* dataLinkLayer_ = nullptr;
  uint32_t tickCount_ = 0;
  BACnetLearnedRouteCache learnedRoutes_;
  InternalDeliveries internalDeliveries_;
  BACnetVirtualRouter virtualRouter_;
  VirtualAnnouncements virtualAnnouncements_;
  BACnetPhysicalRouter physicalRouter_;
  BACnetSourceRateLimiter rebroadcastBudget_;
  std::unique_ptr<DeviceAddressProxy> addressProxy_;
  bool acceptRoutingTableUpdates_ = false;
};

}  // namespace QVRBACnetStack
