// The network-layer messages that concern every node, router or not.
#include "stack/database/BACnetDBDevice.h"
#include "stack/database/ports/NetworkPortServices.h"
#include "stack/network/BACnetNetworkLayer.h"
#include "stack/network/NpduHelpers.h"
#include "stack/network/messages/FixedMessages.h"
#include "stack/network/messages/NetworkListMessages.h"
#include "stack/objects/ports/BACnetStackNetworkPortBase.h"

namespace QVRBACnetStack {
namespace {

// The Network Port that a message came in by, or else what is to become of the message.
struct ReceivingPort {
  // Callers read resultWithoutPort only when `port` is null. The default, handled, drops the
  // message without reporting a failure.
  BACnetStackNetworkPortBase* port = nullptr;
  ReceiveResult resultWithoutPort = ReceiveResult::handled;
};

// Without listing them, which would take memory.
bool DeviceHasNetworkPortObject(const BACnetDBDevice& device) {
  // Objects are ordered by type and then by instance, so searching for instance 0 lands on the
  // first Network Port, whatever its number. If the only one is instance 3, that is the one found;
  // if there is none, the search yields an object of a later type or the end.
  const auto first = device.GetObjects().lower_bound({ObjectType::networkPort, 0});
  return first != device.GetObjects().end() && first->GetObjectType() == ObjectType::networkPort;
}

// A missing device, or an instance without port state behind it, is a failure. If no instance
// matches the ingress port, the message is merely discarded as handled.
ReceivingPort FindReceivingPort(BACnetDBDevice* device, const BACnetNetworkParameters& parameters,
                                const BACnetStackCallbacks& callbacks, const char* messageName,
                                const LogSite& site = {}) {
  if (!device) return {site.Error("Failed to get the device from the database"), ReceiveResult::failed};
  if (const auto instance = GetNetworkPortObjectInstanceFromNetworkParameters(*device, parameters, callbacks)) {
    if (auto* port = device->FindState<BACnetStackNetworkPortBase>(*instance)) return {port};
    return {site.Error("Failed to get the NetworkPortObject based on the instance"), ReceiveResult::failed};
  }
  // The outcome is the same either way; only the severity differs. A device that has ports but
  // none for this ingress points to a configuration problem, while one without ports simply cannot
  // use the message.
  if (DeviceHasNetworkPortObject(*device)) {
    site.Error("Received %s but no NetworkPortObject resolves for the ingress port, discard", messageName);
  } else {
    site.Notice("Received %s on a device with no NetworkPortObject, discard", messageName);
  }
  return {};
}

// Both network-number messages concern the link they travel on. One with a DNET or SNET has to do
// with another network, so its number must not be applied here.
bool HasRoutingInformation(const BACnetNPDU& npdu) {
  return npdu.HasDestinationSpecifier() || npdu.HasSourceSpecifier();
}

// Clause 6.4.15: our own configuration outranks that of others, and theirs what they have merely learned.
bool OutranksPortNumber(const BACnetNetworkNumberIs& message, const BACnetStackNetworkPortBase& port,
                        const LogSite& site = {}) {
  const bool isConfigured = message.GetFlag() == BACnetNetworkNumberIs::Flag::configured;
  // Suppose the port has learned 5 and a message says 7. If 5 came from a configured source, only
  // a configured 7 replaces it; if 5 was merely learned, either kind of 7 does. A port of unknown
  // quality accepts both.
  if (port.GetNetworkNumberQuality() != NetworkNumberQuality::configured) {
    return isConfigured || port.GetNetworkNumberQuality() != NetworkNumberQuality::learnedConfigured;
  }
  // A locally configured number is never replaced. A conflict is logged only when the sender's
  // number is configured too, since a merely learned one carries no weight against it.
  if (isConfigured && message.GetNetworkNumber() != port.GetNetworkNumber()) {
    site.Notice("NetworkNumberIs: received configured number %u conflicts with locally configured number %u - ignoring",
                message.GetNetworkNumber(), port.GetNetworkNumber());
  }
  return false;
}

}  // namespace

// The network-number messages are dealt with first, as they apply to any node. The rest may update
// the learned routes and then go to the router code, if this node routes at all.
ReceiveResult BACnetNetworkLayer::ProcessNetworkLayerMessage(const BACnetPacket& incoming,
                                                             const BACnetNetworkParameters& parameters,
                                                             BACnetPacket& outgoing) {
  const BACnetNPDU& npdu = incoming.GetNPDU();
  if (IsNetworkMessageOfType(npdu, NetworkMessageType::whatIsNetworkNumber)) {
    return ProcessWhatIsNetworkNumber(npdu, parameters, outgoing);
  }
  if (IsNetworkMessageOfType(npdu, NetworkMessageType::networkNumberIs))
    return ProcessNetworkNumberIs(npdu, parameters);

  // This must precede the router check: a node that does not route is the one that needs these
  // routes, and it returns just below.
  UpdateLearnedRouteCache(npdu, parameters);
  if (IsRouterOrVirtualRouter()) return ProcessRouterMessage(incoming, parameters, outgoing);
  Log().Notice("Received NPDU network layer message and this device is not a BACnetRouter or VirtualRouter, ignore");
  return ReceiveResult::handled;
}

bool BACnetNetworkLayer::PrepareAnswer(const BACnetNetworkParameters& parameters, BACnetPacket& outgoing,
                                       const LogSite& site) const {
  // Addresses the NPDU by the parameters of the request. The caller still has to attach a message
  // and mark the packet valid.
  if (PrepareOutgoingNPDU(parameters, GetDefaultDevice(), outgoing.GetNPDU())) return true;
  return site.Error("failed to prepare the outgoing NPDU based on the network parameters");
}

// The routers of a node that does not route

void BACnetNetworkLayer::UpdateLearnedRouteCache(const BACnetNPDU& npdu, const BACnetNetworkParameters& parameters) {
  if (const auto* advertisement = npdu.GetNetworkLayerMessageAs<BACnetIAmRouterToNetwork>()) {
    unsigned learned = 0;
    for (const uint16_t network : advertisement->GetNetworkNumbers()) {
      // Only networks that were really learned count towards the limit. Of five advertised
      // networks with two refused by LearnRouterOfNetwork, three are counted. The limit bounds how
      // many entries one advertisement can add.
      if (LearnRouterOfNetwork(network, parameters) && ++learned == MAX_ROUTER_NETWORK_NUMBERS_PER_MESSAGE) break;
    }
  }
  const auto* reject = npdu.GetNetworkLayerMessageAs<BACnetRejectMessageToNetwork>();
  // Only the route through the peer that sent the reject is dropped; another router to the same
  // network stays known. On BACnet/SC there is nothing to forget, as LearnRouterOfNetwork stores
  // no routes for it.
  if (reject && reject->GetRejectionReason() == NetworkRejectReason::notConnectedToDNET &&
      parameters.GetDataLinkType() != DataLinkType::sc) {
    learnedRoutes_.Forget(reject->GetNetworkNumber(), parameters.GetConnectionString());
  }
}

// A router has its route table instead, and on BACnet/SC the hub connector keeps one.
bool BACnetNetworkLayer::LearnRouterOfNetwork(uint16_t network, const BACnetNetworkParameters& parameters) {
  if (IsRouting() || parameters.GetDataLinkType() == DataLinkType::sc || IsVirtualNetwork(network)) return false;
  const BACnetDBDevice* device = GetDefaultDevice();
  // A network attached directly to one of the device's own ports needs no router, so an
  // advertisement must not divert its traffic through one.
  if (device && FindNetworkPortByNetworkNumber(*device, network)) return false;
  // The data link, port and peer address are stored together because a later message to that
  // network needs all of them to reach the router.
  learnedRoutes_.Learn(network, parameters.GetDataLinkType(), parameters.GetNetworkPortInstance(),
                       parameters.GetConnectionString());
  return true;
}

// The number of the local network

ReceiveResult BACnetNetworkLayer::ProcessWhatIsNetworkNumber(const BACnetNPDU& npdu,
                                                             const BACnetNetworkParameters& parameters,
                                                             BACnetPacket& outgoing) {
  // Checked before the port lookup, so a routed query costs no search and gets no answer.
  if (HasRoutingInformation(npdu)) {
    Log().Notice("Received WhatIsNetworkNumber message with source/destination routing information, ignore");
    return ReceiveResult::handled;
  }
  const auto [port, result] = FindReceivingPort(GetDefaultDevice(), parameters, *callbacks_, "WhatIsNetworkNumber");
  if (!port) return result;
  // While the quality is unknown there is no number worth announcing, and an answer could teach
  // others a wrong one.
  if (port->GetNetworkNumberQuality() == NetworkNumberQuality::unknown) {
    Log().Notice(
        "Received WhatIsNetworkNumber message, but the network number quality is unknown for the NetworkPortObject "
        "that received this message, ignore");
    return ReceiveResult::handled;
  }

  if (!PrepareAnswer(parameters, outgoing)) return ReceiveResult::failed;
  // The quality goes along with the number because the receiver weighs it, as OutranksPortNumber
  // does here.
  if (!AttachMessage<BACnetNetworkNumberIs>(outgoing.GetNPDU(), port->GetNetworkNumber(),
                                            port->GetNetworkNumberQuality())) {
    return Fail(Log().Error("Failed to create the NetworkNumberIs message"));
  }
  // Set last, so a failure above never leaves a half-built answer marked as ready. ProcessNPDU
  // passes proceed on to its caller without trying to decode an APDU.
  outgoing.SetValid(true);
  return ReceiveResult::proceed;
}

// Adopts the announced number for the receiving port if it outranks the present one. Nothing is
// sent in return, so proceed here means that the port was updated, not that an answer is waiting.
ReceiveResult BACnetNetworkLayer::ProcessNetworkNumberIs(const BACnetNPDU& npdu,
                                                         const BACnetNetworkParameters& parameters) {
  const auto* message = npdu.GetNetworkLayerMessageAs<BACnetNetworkNumberIs>();
  if (!message) return Fail(Log().Error("NetworkNumberIs message body is NULL"));
  if (HasRoutingInformation(npdu)) {
    Log().Notice("Received NetworkNumberIs with source/destination routing information, ignore");
    return ReceiveResult::handled;
  }
  const auto [port, result] = FindReceivingPort(GetDefaultDevice(), parameters, *callbacks_, "NetworkNumberIs");
  if (!port) return result;
  if (!OutranksPortNumber(*message, *port)) return ReceiveResult::handled;
  const uint16_t network = message->GetNetworkNumber();
  // Adopting this number would give the physical link and a virtual network the same number, and a
  // DNET could no longer tell them apart.
  if (IsVirtualNetwork(network)) {
    Log().Notice("NetworkNumberIs: network number %u is a virtual network of this device - ignoring", network);
    return ReceiveResult::handled;
  }

  // Even a number configured at the sender is only learned here, so it never becomes configured.
  // That keeps it replaceable by a later configured announcement.
  const auto quality = message->GetFlag() == BACnetNetworkNumberIs::Flag::configured
                           ? NetworkNumberQuality::learnedConfigured
                           : NetworkNumberQuality::learned;
  // The number goes first: if the port refuses it, the old number keeps its old quality.
  if (!port->SetNetworkNumber(network)) return Fail(Log().Error("Failed to set the network number to %u", network));
  if (!port->SetNetworkNumberQuality(quality)) return Fail(Log().Error("Failed to set the network number quality"));
  Log().Notice("NetworkNumberIs: learned network number %u, quality=%u (1=learned,2=learnedConfigured)", network,
               AsNumber(quality));
  return ReceiveResult::proceed;
}

}  // namespace QVRBACnetStack
