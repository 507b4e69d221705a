#pragma once

#include <functional>
#include <list>
#include <map>

#include "stack/encoding/FunctionRef.h"
#include "stack/network/BACnetNetworkLayer.h"
#include "stack/network/proxy/BACnetStackDeviceAddressProxyTable.h"

namespace QVRBACnetStack {

class BACnetStackNetworkPortMSTP;

// An I-Am that the router owes for another device.
struct BACnetStackPendingProxyIAm {
  // From whom and to whom. Two I-Ams with the same addresses are one.
  struct Addresses {
    uint8_t portId = 0;  // by which the Who-Is came
    uint16_t network = kLocalNetwork;
    ProxiedMac deviceMac = {};
    uint16_t requesterNetwork = kLocalNetwork;
    SourceAddress requesterAddress = {};  // empty for a requester on the port's own network
    SourceAddress replyMac = {};

    bool operator==(const Addresses&) const = default;
  };

  Addresses addresses;
  BACnetIAmRequest iAm;
  bool isForSubordinate = false;
  std::optional<int64_t> waitingSince = {};  // for room on an MS/TP port
};

// The part of a router that spares its networks the Who-Is broadcasts of the others. It answers for the devices in the
// main device's proxy table and for the subordinates of MS/TP ports, and keeps that table fresh.
class DeviceAddressProxy {
 public:
  using RoutingContext = BACnetNetworkLayer::RoutingContext;
  static constexpr size_t kMaxPendingIAms = 512;

  enum class Result : uint8_t { route, localOnly, consumed };

  explicit DeviceAddressProxy(BACnetNetworkLayer& layer) : layer_(layer) {}

  // Both see every routed APDU before the route decision is acted on.
  void QueueSubordinateIAms(const RoutingContext& context);
  Result ApplyDeviceAddressProxy(RoutingContext& context);
  bool IsProxiedNetwork(uint16_t network) const;

  // Once a tick while the node routes (_Loop.cpp).
  void LoopDeviceAddressProxy(RouterTime time);
  void DropPendingIAms() { pending_.clear(); }
  // Of those that waited too long for room on their MS/TP port.
  uint32_t GetDroppedIAmCount() const { return droppedIAmCount_; }

 private:
  using Table = BACnetStackDeviceAddressProxyTable;
  using PendingIAm = BACnetStackPendingProxyIAm;

  // The main device, while its proxy is switched on.
  BACnetDBDevice* FindProxyDevice() const;
  // Of every local device.
  void ForEachSubordinateProxyPort(FunctionRef<void(BACnetStackNetworkPortMSTP&)> visit) const;

  Result LearnIAm(const RoutingContext& context, Table& table, int64_t now);
  void ReportIAmToSubordinateProxyPorts(uint16_t network, uint32_t boundInstance, uint8_t mac,
                                        const BACnetIAmRequest& iAm);
  Result AnswerWhoIs(RoutingContext& context, const BACnetDBDevice& device);
  void SendWhoIsToProxiedNetworks(const RoutingContext& context, uint16_t onlyNetwork);
  void QueueProxyIAm(const RoutingContext& context, uint16_t network, Octets mac, const BACnetIAmRequest& iAm,
                     bool isForSubordinate);
  static void SetProxyIAmReplyAddress(const RoutingContext& context, PendingIAm::Addresses& addresses);

  void MaintainTable(BACnetDBDevice& device, int64_t now, bool hasClock);
  void RefreshProxyIdentity(BACnetDBDevice& device, int64_t now);
  std::optional<ProxiedMac> FindOwnMac(BACnetDBDevice& device, uint16_t network) const;
  bool SendProxyDiscoveryWhoIs(uint16_t network);
  bool SendProxyVerificationWhoIs(const Table::Probe& probe);
  bool SendWhoIs(uint16_t network, const BACnetWhoIsRequest& whoIs, Octets mac);

  void SendPendingIAms(BACnetDBDevice& device, int64_t now, bool hasClock);
  bool IsSubordinateStillKnown(const PendingIAm& pending) const;
  bool HasTransmitRoom(const BACnetRouterPort& port) const;
  bool HasWaitedTooLong(PendingIAm& pending, int64_t now) const;
  bool SendProxiedIAm(const PendingIAm& pending, const BACnetRouterPort& port);
  bool Send(const BACnetUnconfirmedServiceRequest& request, const BACnetNPDU& header, const BACnetRouterPort& port,
            Octets mac);

  BACnetNetworkLayer& layer_;
  std::list<PendingIAm> pending_;        // oldest first
  std::map<uint8_t, int64_t> lastSent_;  // by router port
  uint32_t droppedIAmCount_ = 0;
  std::optional<int64_t> settingsReadAt_;
  std::optional<int64_t> identityRefreshedAt_;
};

}  // namespace QVRBACnetStack
