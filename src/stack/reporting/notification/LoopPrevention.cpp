#include "stack/reporting/notification/LoopPrevention.h"

#include "stack/application/events/RecipientAddresses.h"
#include "stack/database/BACnetDBDevice.h"
#include "stack/datalink/BACnetDataLinkLayer.h"
#include "stack/datalink/ipv4/BACnetDataLinkIPv4.h"
#include "stack/objects/DABTable.h"
#include "stack/objects/ports/BACnetStackNetworkPortBase.h"
#include "stack/reporting/notification/PendingForward.h"
#include "stack/reporting/notification/RecipientList.h"

namespace QVRBACnetStack {
namespace {

LogSite Here(LogSite site = {}) {
  return site.Named("QVRBACnetStack::BACnetStackNotificationForwarder::TargetsTheIngressNetwork");
}

// Of the ingress port's subnet; when that port is not BACnet/IP, of any subnet that the stack is on.
bool IsDirectedBroadcastMac(const BACnetDataLinkLayer& links, const BACnetNetworkParameters& ingress, Octets mac) {
  const BACnetDataLinkIPv4* link = ingress.HasNetworkPortInstance()
                                       ? links.GetIpv4DataLinkForNetworkPort(ingress.GetNetworkPortInstance())
                                       : nullptr;
  return IsIpv4SubnetBroadcastMac(mac, link ? nullptr : &links, link);
}

// 0 when the port or its number is unknown.
uint16_t GetNetworkOfPort(const BACnetDBDevice& device, uint32_t port) {
  const auto* state = device.FindState<BACnetStackNetworkPortBase>(port);
  return state ? state->GetNetworkNumber() : kLocalNetwork;
}

// False while the device is unbound.
bool IsDeviceOnNetwork(BACnetDBDevice& device, uint32_t instance, uint16_t network) {
  const DeviceRoute* route = device.GetAddressBindings().Resolve(instance);
  if (!route || !IsNetworkNumber(network)) return false;
  if (route->network != kLocalNetwork) return route->network == network;
  return GetNetworkOfPort(device, route->networkPortInstance) == network;
}

bool HasDeviceHeardTheBroadcast(BACnetDBDevice& device, uint32_t instance, const BACnetNetworkParameters& ingress) {
  if (!ingress.IsBroadcast()) return false;
  if (const uint16_t network = ingress.GetDestinationNetwork(); IsDeviceOnNetwork(device, instance, network)) {
    Here().Notice(
        "Not forwarding a notification broadcast to network=[%u] to device=[%u], which is on that network "
        "(loop-prevention rule (d))",
        network, instance);
    return true;
  }
  const uint16_t network = GetNetworkOfPort(device, ingress.GetNetworkPortInstance());
  if (!IsDeviceOnNetwork(device, instance, network)) return false;
  Here().Notice(
      "Not forwarding a notification received as a broadcast on network=[%u] to device=[%u], which is on that network "
      "(loop-prevention rule (d))",
      network, instance);
  return true;
}

bool LeadsBackToIngress(const BACnetDBDevice& device, const BACnetDataLinkLayer& links, const BACnetAddress& address,
                        const BACnetNetworkParameters& ingress) {
  const uint16_t network = GetNetworkOfPort(device, ingress.GetNetworkPortInstance());
  if (!IsNetworkNumber(network) || address.GetNetworkNumber() != network) return false;

  if (ingress.IsBroadcast()) {
    Here().Notice(
        "Not forwarding a notification received as a broadcast on network=[%u] to a device on that network "
        "(loop-prevention rule (d))",
        network);
  } else if (IsBroadcastMac(address.GetMacAddress(), DataLinkType::ipv4)) {
    Here().Notice(
        "Not forwarding a received notification as a broadcast to its ingress network=[%u] (loop-prevention rule (a))",
        network);
  } else if (IsDirectedBroadcastMac(links, ingress, address.GetMacAddress())) {
    Here().Notice(
        "Not forwarding a received notification to a subnet-directed broadcast on its ingress network=[%u] "
        "(loop-prevention rule (a))",
        network);
  } else {
    return false;
  }
  return true;
}

}  // namespace

bool CameAsGlobalBroadcast(const BACnetNetworkParameters* ingress, LogSite site) {
  if (!ingress || ingress->GetDestinationNetwork() != kGlobalBroadcastNetwork) return false;
  site.Notice("Not forwarding a notification received as a global broadcast (loop-prevention rule (b))");
  return true;
}

bool IsForbiddenBroadcastTarget(const BACnetRecipient& target, const BACnetNetworkParameters* ingress, LogSite site) {
  if (!target.IsAddress()) return false;
  const BACnetAddress& address = target.GetAddress();
  if (address.GetNetworkNumber() == kGlobalBroadcastNetwork) {
    site.Notice("Not forwarding a notification as a global broadcast (loop-prevention rule (c))");
    return true;
  }
  if (!ingress || address.GetNetworkNumber() != kLocalNetwork) return false;
  if (!IsBroadcastMac(address.GetMacAddress(), ingress->GetDataLinkType())) return false;
  site.Notice("Not forwarding a received notification as a local broadcast (loop-prevention rule (a))");
  return true;
}

bool TargetsADirectedBroadcast(const BACnetDataLinkLayer& links, const PendingForward& forward) {
  if (!forward.ingress || !forward.target.IsRecipientAddress()) return false;
  const BACnetAddress& address = forward.target.GetRecipientAddress();
  if (address.GetNetworkNumber() != kLocalNetwork) return false;
  if (!IsDirectedBroadcastMac(links, *forward.ingress, address.GetMacAddress())) return false;
  // A step of the drain.
  LogSite::As("QVRBACnetStack::BACnetStackNotificationForwarder::Drain")
      .Notice(
          "Not forwarding a received notification to a subnet-directed broadcast address (loop-prevention rule (a))");
  return true;
}

bool TargetsTheIngressNetwork(BACnetDBDevice& device, const BACnetDataLinkLayer& links, const PendingForward& forward) {
  if (!forward.ingress) return false;
  const BACnetRecipient& target = forward.target.GetRecipient();
  if (const auto instance = GetNamedDevice(target))
    return HasDeviceHeardTheBroadcast(device, *instance, *forward.ingress);
  return target.IsAddress() && LeadsBackToIngress(device, links, target.GetAddress(), *forward.ingress);
}

}  // namespace QVRBACnetStack
