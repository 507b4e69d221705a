#pragma once

#include <array>
#include <optional>

#include "stack/network/Addressing.h"
#include "stack/network/messages/NetworkRejectReason.h"
#include "stack/network/router/RouterClock.h"

// What the physical router keeps, and what it answers.
namespace QVRBACnetStack {

// The longest NPDU that a router passes on, but between two BACnet/SC ports (Table 6-1).
inline constexpr size_t kMaxRoutedNpduLength = 1497;

enum class PortDisableReason : uint8_t { outOfService = 2, dataLinkUnavailable = 4 };

// The router's attachment to one physical network.
struct BACnetRouterPort {
  bool IsEnabled() const { return disableReasons == 0; }

  uint8_t portId = 0;
  uint16_t networkNumber = kLocalNetwork;
  DataLinkType networkType = DataLinkType::ipv4;
  uint8_t disableReasons = 0;  // a set of PortDisableReason
};

// The way to one network. A route that is neither learned nor directly connected is the operator's.
struct BACnetRouterRoute {
  uint16_t dnet = kLocalNetwork;
  uint8_t portId = 0;
  DestinationAddress nextHopMac = {};  // empty: the port's broadcast address
  bool directlyConnected = false;
  bool learned = false;
  uint32_t refreshStamp = 0;  // orders the learned routes by their last advertisement
  RouterTime refreshedAt = {};
  std::optional<RouterTime> busySince = {};
};

enum class RouteAction : uint8_t {
  local,
  drop,
  deliverOnPort,
  globalBroadcast,
  rejectBusy,
  forwardToRouter,
  holdAndSearch,
};

struct RouteDecision {
  bool HasEgressPort() const { return action == RouteAction::deliverOnPort || action == RouteAction::forwardToRouter; }
  bool operator==(const RouteDecision&) const = default;

  RouteAction action = RouteAction::local;
  uint8_t egressPortId = 0;
  uint8_t hopCount = 0;  // to send with
  NetworkRejectReason rejectReason = NetworkRejectReason::other;
  uint16_t dnet = kLocalNetwork;
};

// What the route decision needs to know of a message.
struct RouteQuery {
  uint8_t ingressPortId = 0;
  uint16_t dnet = kLocalNetwork;
  uint8_t hopCount = kMaxHopCount;
  bool isRemoteBroadcast = false;
  bool isHopCountDecremented = false;
};

// The header of a message that waits while a route to its network is searched for.
struct BACnetHeldMessage {
  RouterTime heldAt = {};
  uint8_t ingressPortId = 0;
  uint16_t ingressNetwork = kLocalNetwork;
  SourceAddress senderMac = {};
  SourceAddress replyAddress = {};
  size_t comparedReplyLength = 0;  // the leading octets that identify the source

  uint16_t dnet = kLocalNetwork;
  DestinationAddress dadr = {};
  uint8_t hopCount = 0;  // already decremented
  std::optional<uint16_t> snet = {};
  SourceAddress sadr = {};
  NetworkPriority priority = NetworkPriority::normal;
  bool expectingReply = false;
  bool isNetworkLayerMessage = false;
  bool searchSent = false;
};

// A held message with its data: the APDU, or a network-layer message's type octet and body.
struct HeldMessageSlot {
  Octets GetData() const { return {data.data(), dataLength}; }

  BACnetHeldMessage header;
  size_t dataLength = 0;
  std::array<uint8_t, kMaxRoutedNpduLength> data{};
};

enum class HoldOutcome : uint8_t { held, noFreeSlot, sourceLimit, badData, refused };

}  // namespace QVRBACnetStack
