// A received NPDU on its way up: past the router, into the network parameters, and to the devices that it is for.
#include "stack/database/BACnetDatabase.h"
#include "stack/encoding/Allocation.h"
#include "stack/network/BACnetNetworkLayer.h"
#include "stack/network/NpduHelpers.h"
#include "stack/network/messages/FixedMessages.h"

namespace QVRBACnetStack {
namespace {

// Only an outcome of kind error can match; a container that is unset or holds another kind gives
// false before its code is read.
bool HasErrorCode(const BACnetStackErrorContainer& error, ErrorCode code) {
  return error.IsSet() && error.GetKind() == OutcomeKind::error && error.GetErrorCode() == code;
}

// Copies the NPDU's addressing into the record that an answer will be sent with. Without a source
// specifier, the source fields keep what they held. The result is that of the priority check,
// which comes last, so the addresses are already written when it is false.
bool FillNetworkParameters(const BACnetNPDU& npdu, BACnetNetworkParameters& parameters) {
  if (npdu.HasDestinationSpecifier()) parameters.SetDestinationAddress(npdu.GetDestinationAddress());
  parameters.SetDestinationNetwork(npdu.GetDestinationNetwork());
  // This only ever raises the flag. A frame that the data link received as a broadcast stays
  // marked as one, whatever DNET it names.
  if (npdu.GetDestinationNetwork() == kGlobalBroadcastNetwork) parameters.SetBroadcast(true);
  if (npdu.HasSourceSpecifier()) {
    parameters.SetSourceNetwork(npdu.GetSourceNetwork());
    parameters.SetSourceAddress(npdu.GetSourceAddress());
  }
  return parameters.SetNpduPriority(npdu.GetNetworkPriority());
}

// Has the data link send the Reject-Message-To-Network that `outgoing` holds.
ReceiveResult HandRejectToDataLink(BACnetPacket& outgoing, BACnetStackErrorContainer& error) {
  // The caller gets failed even though a message is ready. What sets this apart from a plain
  // failure is the combination of this error code, a valid packet and a reject inside it, which
  // IsRejectForUnknownNetworkMessage tests for. Changing any of the three here means changing that
  // test too.
  error.SetError(ErrorClass::communication, ErrorCode::unknownNetworkMessage);
  outgoing.SetValid(true);
  return ReceiveResult::failed;
}

}  // namespace

// DecodeNPDU returns the number of octets that the header took, and zero means failure. With 20
// octets received and a header of 8, the remaining 12 go on to ProcessNPDU as the APDU.
ReceiveResult BACnetNetworkLayer::ProcessingIncomingNPDU(Octets npdu, BACnetPacket& incoming,
                                                         BACnetNetworkParameters& parameters, BACnetPacket& outgoing,
                                                         BACnetStackErrorContainer& error) {
  if (npdu.empty()) return Fail(Log().Error("Buffer is empty"));
  // RejectAddressingError decides by the code that decoding leaves in the container, so an older
  // error must not linger there.
  error.Clear();
  if (const size_t length = incoming.DecodeNPDU(npdu, error)) {
    return ProcessNPDU(incoming, parameters, npdu.subspan(length), outgoing, error);
  }
  Log().Error("Failed to decode the incoming NPDU");
  RejectAddressingError(incoming.GetNPDU(), parameters, error);
  return ReceiveResult::failed;
}

// Offers the NPDU to the router first, then to this node's network layer, and decodes the APDU
// last. A result of proceed leaves work for the caller: a decoded APDU, or a network-layer message
// that was acted on and may have put an answer in `outgoing`.
ReceiveResult BACnetNetworkLayer::ProcessNPDU(BACnetPacket& incoming, BACnetNetworkParameters& parameters, Octets apdu,
                                              BACnetPacket& outgoing, BACnetStackErrorContainer& error) {
  const BACnetNPDU& npdu = incoming.GetNPDU();
  if (!npdu.IsValid()) return Fail(Log().Error("IncomingNpdu is not valid"));
  // Whoever hands us a message from another network is a router to it.
  if (npdu.HasSourceSpecifier()) LearnRouterOfNetwork(npdu.GetSourceNetwork(), parameters);
  // Routing comes before ProcessLocalNPDU fills the record from the NPDU, so the router sees the
  // parameters as the data link handed them over.
  if (IsConsumedByRouter(incoming, parameters, apdu)) return ReceiveResult::handled;

  const ReceiveResult result = ProcessLocalNPDU(incoming, parameters, outgoing, error);
  // A network-layer message carries no APDU, so it ends here even when its result is proceed.
  if (result != ReceiveResult::proceed || npdu.IsNetworkLayerMessage()) return result;

  // Below, a set error is taken as the verdict of the APDU decoder, which holds only if nothing
  // earlier is left in the container.
  error.Clear();
  if (incoming.DecodeAPDUUsingSupportedServices(apdu, *database_, error) != 0) return ReceiveResult::proceed;
  if (error.IsSet()) return ReceiveResult::failed;
  // Zero octets without an error is normal for an unconfirmed request that the decoder discarded:
  // nobody expects an answer to it. Any other case of zero without an error is reported as a
  // failure.
  if (!outgoing.IsValid() && incoming.IsDiscardedUnconfirmedRequest()) return ReceiveResult::handled;
  return Fail(Log().Error("Failed to decode the apdu"));
}

// Takes the same path as ProcessNPDU, but learns no router from the source specifier and leaves
// the APDU undecoded.
ReceiveResult BACnetNetworkLayer::ProcessNPDUOnly(BACnetPacket& incoming, BACnetNetworkParameters& parameters,
                                                  BACnetPacket& outgoing, BACnetStackErrorContainer& error,
                                                  Octets apdu) {
  const BACnetNPDU& npdu = incoming.GetNPDU();
  if (!npdu.IsValid()) return Fail(Log().Error("IncomingNpdu is not valid"));
  // A bare header, with neither an APDU nor a network-layer message, is not offered to the router,
  // but its addressing still reaches the parameters through ProcessLocalNPDU.
  const bool hasContent = !apdu.empty() || npdu.IsNetworkLayerMessage();
  if (hasContent && IsConsumedByRouter(incoming, parameters, apdu)) return ReceiveResult::handled;
  return ProcessLocalNPDU(incoming, parameters, outgoing, error);
}

bool BACnetNetworkLayer::IsConsumedByRouter(const BACnetPacket& incoming, const BACnetNetworkParameters& parameters,
                                            Octets apdu) {
  // An NPDU for a remote network that the router could not route stops here too, since it is not
  // meant for this node. With notRouted and no remote DNET, local processing goes on.
  const RoutingResult result = RouteIncomingNPDU(incoming, parameters, apdu);
  // A global broadcast that may go no further is still for this node.
  return result == RoutingResult::consumed ||
         (result == RoutingResult::notRouted && IsForRemoteNetwork(incoming.GetNPDU()));
}

ReceiveResult BACnetNetworkLayer::ProcessLocalNPDU(const BACnetPacket& incoming, BACnetNetworkParameters& parameters,
                                                   BACnetPacket& outgoing, BACnetStackErrorContainer& error,
                                                   const LogSite& site) {
  const BACnetNPDU& npdu = incoming.GetNPDU();
  const uint16_t dnet = npdu.GetDestinationNetwork();
  // With the virtual router enabled, a DNET that is neither virtual nor on a router port is
  // unreachable and draws a reject. A received reject is exempt, because answering one reject with
  // another could go back and forth without end.
  if (IsVirtualRouterEnabled() && IsForRemoteNetwork(npdu) && !IsVirtualNetwork(dnet) &&
      !IsNetworkMessageOfType(npdu, NetworkMessageType::rejectMessageToNetwork)) {
    // A broadcast frame reaches many nodes, and a reject from each of them would flood the
    // network, so it is dropped quietly.
    if (parameters.GetBroadcastFlag()) return ReceiveResult::handled;
    if (!IsRouterPortNetwork(dnet)) return RejectUnreachableNetwork(npdu, parameters, outgoing, error, site);
  }

  // The reject above is addressed from the NPDU itself, because the record is filled only here,
  // once the message is known to stay.
  if (!FillNetworkParameters(npdu, parameters)) return Fail(site.Error("Failed to set the npdu network priority"));
  if (!npdu.IsNetworkLayerMessage()) return ReceiveResult::proceed;

  // Message types from firstProprietary upwards belong to vendors. Only a routing node rejects one
  // that has no DNET; elsewhere it goes on to ProcessNetworkLayerMessage, which logs and ignores
  // it.
  const bool isVendorMessage = npdu.GetNetworkLayerMessageType() >= NetworkMessageType::firstProprietary;
  if (isVendorMessage && !npdu.HasDestinationSpecifier() && IsRouterOrVirtualRouter()) {
    return RejectUninterpretedLocalVendorMessage(npdu, parameters, outgoing, error);
  }
  return ProcessNetworkLayerMessage(incoming, parameters, outgoing);
}

// Rejects

ReceiveResult BACnetNetworkLayer::RejectUnreachableNetwork(const BACnetNPDU& npdu,
                                                           const BACnetNetworkParameters& parameters,
                                                           BACnetPacket& outgoing, BACnetStackErrorContainer& error,
                                                           const LogSite& site) {
  // An empty DADR makes this a broadcast on the remote network, and broadcasts are not answered
  // with a reject.
  if (npdu.GetDestinationAddress().empty()) return ReceiveResult::handled;
  const uint16_t dnet = npdu.GetDestinationNetwork();
  const DataLinkType type = parameters.GetDataLinkType();
  // A BACnet/SC connection string names a WebSocket, not a peer.
  const Octets peer = type == DataLinkType::sc ? parameters.GetRelayAddress() : parameters.GetRateLimitedAddress();
  // The limit is asked before anything is built, so a suppressed reject leaves `outgoing`
  // untouched. The result is handled, not failed, as dropping the message is the intended outcome.
  if (!AllowRejectToSource(ResolveParametersPortId(parameters), peer, type)) {
    site.Notice(
        "Suppressing a virtual-router RejectMessageToNetwork for dnet=[%u]: the per-source rate limit is exhausted",
        dnet);
    return ReceiveResult::handled;
  }

  BACnetNPDU& reject = outgoing.GetNPDU();
  // The reject names the network that could not be reached, so that its receiver can drop the
  // route. For a message to network 7 it carries notConnectedToDNET and 7; UpdateLearnedRouteCache
  // shows the receiving side.
  if (!AttachMessage<BACnetRejectMessageToNetwork>(reject, NetworkRejectReason::notConnectedToDNET, dnet)) {
    return Fail(site.Error("Not enough memory to create rejectMessageToNetwork"));
  }
  // A sender behind another router needs its SNET and SADR as the destination of the reject.
  // Without a usable source, the reject stays on the local network.
  if (HasUsableSourceAddress(npdu) && !AddressToSourceOf(npdu, reject)) {
    return Fail(site.Error("Failed to address a virtual-router notConnectedToDNET reject back to snet=[%u]",
                           npdu.GetSourceNetwork()));
  }
  return HandRejectToDataLink(outgoing, error);
}

ReceiveResult BACnetNetworkLayer::RejectUninterpretedLocalVendorMessage(const BACnetNPDU& npdu,
                                                                        const BACnetNetworkParameters& parameters,
                                                                        BACnetPacket& outgoing,
                                                                        BACnetStackErrorContainer& error) {
  const unsigned type = AsNumber(npdu.GetNetworkLayerMessageType());
  // Checked before the rate limit, so that ignored broadcasts do not reach the limiter.
  if (parameters.GetBroadcastFlag()) {
    Log().Notice("Ignoring a vendor-proprietary network layer message type=[%u] received as a broadcast", type);
    return ReceiveResult::handled;
  }
  if (!AllowRejectToSource(ResolveParametersPortId(parameters), parameters.GetRateLimitedAddress(),
                           parameters.GetDataLinkType())) {
    Log().Notice(
        "Suppressing a vendor-proprietary message's RejectMessageToNetwork: the per-source rate limit is exhausted");
    return ReceiveResult::handled;
  }

  Log().Notice(
      "Vendor-proprietary network layer message type=[%u] with no DNET: not interpreted by this router, rejected",
      type);
  BACnetNPDU& reject = outgoing.GetNPDU();
  // The message had no DNET, so the reject names the local network.
  if (!AttachMessage<BACnetRejectMessageToNetwork>(reject, NetworkRejectReason::unknownNetworkLayerMessageType,
                                                   kLocalNetwork)) {
    return Fail(Log().Error("Not enough memory to create rejectMessageToNetwork"));
  }
  if (HasUsableSourceAddress(npdu) && !AddressToSourceOf(npdu, reject)) {
    return Fail(Log().Error("Failed to address a vendor-proprietary message's reject back to snet=[%u]",
                            npdu.GetSourceNetwork()));
  }
  return HandRejectToDataLink(outgoing, error);
}

// `npdu` holds as much as was decoded.
void BACnetNetworkLayer::RejectAddressingError(const BACnetNPDU& npdu, const BACnetNetworkParameters& parameters,
                                               const BACnetStackErrorContainer& error) {
  // Runs after a failed decode, so it relies on the destination having been read before the
  // failure. Unlike the rejects above, this one is sent directly through the ingress port instead
  // of being left in `outgoing`.
  if (!IsForRemoteNetwork(npdu) || parameters.GetBroadcastFlag()) return;
  if (!HasErrorCode(error, ErrorCode::addressingError)) return;
  if (const auto ingress = ResolveIngress(parameters)) {
    SendRejectMessageToNetwork(*ingress, NetworkRejectReason::addressingError, npdu);
  }
}

// GetSourceIdentityLength determines how much of the address identifies the sender. Both rejects
// that are handed to the data link ask this one limiter, which the physical router keeps per port.
bool BACnetNetworkLayer::AllowRejectToSource(uint8_t portId, Octets address, DataLinkType type) {
  return physicalRouter_.AllowAnswerToSource(portId, address, GetSourceIdentityLength(type, address.size()), Now());
}

// An empty SADR is unusable because, as a destination, it would turn the reject into a broadcast
// on that network.
bool BACnetNetworkLayer::HasUsableSourceAddress(const BACnetNPDU& npdu) {
  return npdu.HasSourceSpecifier() && IsNetworkNumber(npdu.GetSourceNetwork()) && !npdu.GetSourceAddress().empty();
}

// The counterpart of HandRejectToDataLink: true only for a failure that comes with a reject ready
// to send.
bool BACnetNetworkLayer::IsRejectForUnknownNetworkMessage(const BACnetStackErrorContainer& error,
                                                          const BACnetPacket& outgoing) {
  return outgoing.IsValid() && HasErrorCode(error, ErrorCode::unknownNetworkMessage) &&
         IsNetworkMessageOfType(outgoing.GetNPDU(), NetworkMessageType::rejectMessageToNetwork);
}

// The devices

std::vector<BACnetDBDevice*> BACnetNetworkLayer::GetDevicesToRespond(const BACnetNPDU& npdu) const {
  // The pointers refer to devices that the database owns, so the list must not outlive them.
  std::vector<BACnetDBDevice*> devices;
  const bool isListed = TryAllocate([&] {
    const uint16_t dnet = npdu.GetDestinationNetwork();
    if (dnet == kGlobalBroadcastNetwork) {
      for (BACnetDBDevice& device : database_->GetDevices()) devices.push_back(&device);
    } else if (IsVirtualNetwork(dnet)) {
      AddVirtualDevicesToRespond(npdu, devices);
    } else if (BACnetDBDevice* device = GetDefaultDevice(); device && IsForMainDevice(npdu)) {
      devices.push_back(device);
    }
  });
  if (isListed) return devices;
  // A list cut short by lack of memory is discarded as a whole, so a message reaches either all
  // the devices found for it or none.
  Log().Error("Out of memory listing the devices that a message is for; it is dropped");
  return {};
}

bool BACnetNetworkLayer::IsForMainDevice(const BACnetNPDU& npdu) const {
  if (!npdu.HasDestinationSpecifier()) return true;
  const uint16_t dnet = npdu.GetDestinationNetwork();
  // This also guards the dereference below, which needs a port with that network number to exist.
  if (!IsRouterPortNetwork(dnet)) return false;
  if (npdu.GetDestinationAddress().empty()) return true;
  const auto ownMac = ResolveOwnMacOnRouterPort(*physicalRouter_.FindPortByNetworkNumber(dnet));
  // If the port's own MAC cannot be determined, the message is accepted rather than lost.
  return !ownMac || *ownMac == npdu.GetDestinationAddress();
}

void BACnetNetworkLayer::AddVirtualDevicesToRespond(const BACnetNPDU& npdu,
                                                    std::vector<BACnetDBDevice*>& devices) const {
  using Here = ReportsAs<"QVRBACnetStack::BACnetNetworkLayer::GetDevicesToRespond">;
  // An instance that the virtual router knows but the database does not is skipped.
  const auto add = [&](uint32_t instance) {
    if (BACnetDBDevice* device = database_->GetDBDevice(instance)) devices.push_back(device);
  };
  const uint16_t network = npdu.GetDestinationNetwork();
  const Octets address = npdu.GetDestinationAddress();
  if (address.empty()) {
    // The dereference relies on the caller having established that this is a virtual network. An
    // empty address is a broadcast to all its devices.
    std::ranges::for_each(*virtualRouter_.GetVirtualDevices(network), add);
  } else if (const auto hosted = virtualRouter_.FindVirtualDevice(network, address)) {
    add(*hosted);
  } else if (const auto instance = BACnetVirtualRouter::DecodeDeviceAddress(address)) {
    // The address is well formed but names a device that this network does not host. If network
    // 100 hosts only device 5, an address for device 6 ends here and the list stays empty.
    Here().Notice("Ignoring an NPDU for virtual network=[%u]: device=[%u] is not on that network", network, *instance);
  } else {
    Here().Notice("Ignoring an NPDU for virtual network=[%u]: DLEN=[%zu] is longer than a device instance", network,
                  address.size());
  }
}

}  // namespace QVRBACnetStack
