/*
 * Sends packets and control messages over BACnet/SC. ProcessOutgoingPacket works out the
 * destination VMAC and the connection, then takes one of two ways: a broadcast is steered to a
 * hub, a unicast may use a direct connection. Both meet in SendPacket, which turns other packets
 * into SC packets, encodes them, tracks confirmed requests and transmits. Control messages skip
 * this path and are encoded and sent at once. The rest re-routes retries through the hub and
 * checks lengths against what a peer accepts.
 */
#include "stack/datalink/sc/BACnetDataLinkSC.h"
#include "stack/datalink/sc/Transmission.h"
#include "stack/encoding/text/HexText.h"

namespace QVRBACnetStack {
namespace {

// Asks the most specific source first and stops at the first that has an answer: the message's own
// destination, the SC VMAC, the NPDU's destination network, then the plain destination address. So
// a message addressed to one VMAC is a unicast even if its NPDU is meant for all networks.
bool IsBroadcast(const BACnetNetworkParameters& parameters, const BACnetPacket& packet) {
  const auto* scPacket = dynamic_cast<const BACnetSCPacket*>(&packet);
  const BACnetSCBVLL* message = scPacket ? scPacket->GetBVLL() : nullptr;
  if (message && message->GetDestinationVirtualAddress()) {
    return message->GetDestinationVirtualAddress() == kBroadcastVmac;
  }
  if (parameters.HasScVmac()) return BACnetSCCommon::IsBroadcastVmac(parameters.GetScVmac());
  const BACnetNPDU& npdu = packet.GetNPDU();
  if (npdu.HasDestinationSpecifier()) return npdu.GetDestinationNetwork() == kGlobalBroadcastNetwork;
  return BACnetSCCommon::IsBroadcastVmac(parameters.GetDestinationAddress());
}

// A control message goes out through the hub function's operation, whichever part of the data link sends it: the hub
// function, the hub connector, the direct connections or the validator's NAKs.
LogSite InSendControlMessage(LogSite site = {}) {
  return site.Named("QVRBACnetStack::BACnetSCHubFunctionManager::SendControlMessage");
}

}  // namespace

static bool CopyContent(const BACnetPacket& source, BACnetSCPacket& copy) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDataLinkSC::SendOutgoingPacket">;
  copy.SetNPDU(source.GetNPDU());
  // A header that lost its network-layer message would go out bare.
  if (!copy.IsValid()) return Here().Error("Out of memory");
  copy.SetMaxApduLength(source.GetMaxApduLength());
  if (const BACnetPDU* apdu = source.GetAPDU()) {
    // The copy owns what is inserted into it, so it gets a clone and the caller's packet keeps its
    // APDU.
    auto clone = apdu->Clone();
    if (!clone) return Here().Error("Failed to clone the outgoing APDU for BACnetSC");
    copy.InsertAPDUAndTakeOwnership(std::move(clone));
  }
  // Comes last because the copy's own flag was needed above as the sign of a failed copy.
  copy.SetValid(source.IsValid());
  return true;
}

// The order matters: the VMAC is split off the connection string before a bare VMAC is looked for,
// and both happen before the choice between broadcast and unicast. A refusal because of the port
// or a missing hub is also recorded through SetOutgoingRefused, apart from the false result.
bool BACnetDataLinkSC::ProcessOutgoingPacket(BACnetDBDevice* device, BACnetNetworkParameters& parameters,
                                             BACnetPacket& packet) {
  if (IsOutOfService()) {
    Log().Notice("Ignoring outgoing BACnet/SC packet because the Secure Connect Network Port is out of service");
    SetOutgoingRefused();
    return false;
  }
  if (!BACnetDataLink::ProcessOutgoingPacket(device, parameters, packet)) {
    return Log().Error("Failed to do standard processing for the outgoingPacket");
  }
  // The standard processing has already delivered the packet within the stack, so nothing goes on
  // the wire.
  if (WasDeliveredInternally()) return true;

  ExtractVMACFromConnectionString(parameters);
  ResolveBareVmac(parameters);
  if (!IsBroadcast(parameters, packet)) return SendUnicast(parameters, device, packet);
  if (!RouteBroadcastToHubConnector(parameters)) {
    SetOutgoingRefused();
    return Log().Error("Not sending the broadcast: no hub connection is established (AB.4.2.1)");
  }
  // A broadcast has no separate route, so the same parameters serve as the route and as the ones
  // given by the caller.
  return SendPacket(parameters, device, packet, parameters) ||
         Log().Error("Failed to send the outgoing BACnetSC packet");
}

bool BACnetDataLinkSC::SendUnicast(const BACnetNetworkParameters& parameters, BACnetDBDevice* device,
                                   BACnetPacket& packet) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDataLinkSC::ProcessOutgoingPacket">;
  using Readiness = BACnetSCDirectConnectManager::Readiness;
  // The initiator works on a copy. The caller's parameters stay as they were and are passed on
  // beside the route, for the transaction of a confirmed request.
  BACnetNetworkParameters route = parameters;
  const Readiness readiness = directConnect_.PrepareInitiator(route);
  if (readiness == Readiness::refused) return Here().Error("Failed to prepare direct-connect initiator state");
  if (readiness == Readiness::stillConnecting) {
    Here().Notice(
        "Direct-connect packet was not sent because the peer connection is still being prepared; retry the send after "
        "address resolution and the connect handshake complete");
    // The packet is not queued here; the sender has to try again once the connection is up.
    SetOutgoingRefused();
    return false;
  }
  if (!SendPacket(route, device, packet, parameters))
    return Here().Error("Failed to send the outgoing BACnetSC packet");
  // Begun after the packet has gone out, so a failed send starts no connection attempt.
  directConnect_.StartDirectConnectAttempt(route);
  return true;
}

// Choosing the connection

void BACnetDataLinkSC::ExtractVMACFromConnectionString(BACnetNetworkParameters& parameters) {
  const std::string_view text = AsText(parameters.GetConnectionString());
  const size_t separator = text.find(';');
  if (separator == std::string_view::npos) return;
  BACnetSCVmac vmac{};
  // The part after the semicolon must be hex for a whole VMAC of six octets; otherwise the
  // parameters stay untouched. For example, "peer;0A0B0C0D0E0F" becomes the connection "peer" and
  // the VMAC 0A0B0C0D0E0F.
  if (HexToOctets(text.substr(separator + 1), vmac) != vmac.size()) return;

  // On the way out this field names the node that is addressed, not the sender.
  parameters.SetOriginatingVirtualAddress(vmac);
  if (separator == 0) return parameters.ClearConnectionString();
  parameters.SetConnectionString(AsOctets(text.substr(0, separator)));
}

// A BACnetAddress on the local network, such as an event recipient's, arrives with its MAC as the connection string.
void BACnetDataLinkSC::ResolveBareVmac(BACnetNetworkParameters& parameters) const {
  const auto vmac = IdentityFrom<BACnetSCVmac>(parameters.GetConnectionString());
  if (!vmac || BACnetNetworkParameters::IsInternalPeerAddress(*vmac)) return;
  parameters.SetOriginatingVirtualAddress(*vmac);
  // A node connected to this node's own hub function is reached over its own connection. Others go
  // by way of a hub, and if there is none the connection string stays as it came.
  const BACnetSCHubFunctionPeer* peer = hubFunction_.GetPeers().FindByVmac(*vmac);
  const std::string_view way = peer ? peer->connectionString : FindWayToAllNodes();
  if (!way.empty()) parameters.SetConnectionString(AsOctets(way));
}

// Prefers the connected hub over this node's own hub function. An empty result means that no way
// exists. Taking the first URI relies on an accepting role having at least one.
std::string_view BACnetDataLinkSC::FindWayToAllNodes() const {
  if (const std::string_view hub = hubConnector_.GetConnectedHubUri(); !hub.empty()) return hub;
  const AcceptRole& role = state_.hubFunctionRole;
  return role.IsAccepting() ? role.GetUris().front() : std::string_view();
}

bool BACnetDataLinkSC::RouteBroadcastToHubConnector(BACnetNetworkParameters& parameters) const {
  const std::string_view connectionString = AsText(parameters.GetConnectionString());
  const AcceptRole& role = state_.hubFunctionRole;
  // A connection that already leads to a hub, remote or this node's own, is kept.
  if (hubConnector_.IsHubUri(connectionString)) return true;
  if (role.IsEnabled() && role.IsAcceptUriConnection(connectionString)) return true;

  // Default for the remaining connections, such as a direct one, which would reach a single peer
  // and not the whole network.
  std::string_view way = hubConnector_.GetConnectedHubUri();
  if (connectionString.empty()) {
    way = FindWayToAllNodes();
  } else if (role.IsAccepting() && hubFunction_.GetPeers().FindByConnection(connectionString)) {
    // The string belongs to one peer of the local hub function. Its accept URI stands for the hub
    // function as a whole, so the broadcast is not tied to that peer.
    way = role.GetUris().front();
  }
  return !way.empty() && parameters.SetConnectionString(AsOctets(way));
}

void BACnetDataLinkSC::AddressNetworkLayerReplyAsLocalBroadcast(BACnetNetworkParameters& parameters,
                                                                const BACnetPacket& reply) {
  if (!IsNetworkNumberAnnouncement(reply.GetNPDU())) return;
  // Must come before the broadcast VMAC is set. ProcessOutgoingPacket splits the connection string
  // again, and a VMAC still in it would then overwrite the broadcast address.
  ExtractVMACFromConnectionString(parameters);
  parameters.SetOriginatingVirtualAddress(kBroadcastVmac);
}

// Sending

bool BACnetDataLinkSC::SendPacket(const BACnetNetworkParameters& parameters, BACnetDBDevice* device,
                                  BACnetPacket& packet, const BACnetNetworkParameters& asGiven) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDataLinkSC::SendOutgoingPacket">;
  // Checked again here, for whatever sends without the outgoing processing's own check.
  if (IsOutOfService()) {
    Here().Notice("Suppressing BACnet/SC send because the Secure Connect Network Port is out of service");
    return false;
  }
  if (auto* scPacket = dynamic_cast<BACnetSCPacket*>(&packet)) {
    return SendSCPacket(parameters, device, *scPacket, asGiven);
  }
  BACnetSCPacket copy;
  return CopyContent(packet, copy) && SendSCPacket(parameters, device, copy, asGiven);
}

bool BACnetDataLinkSC::SendSCPacket(const BACnetNetworkParameters& parameters, BACnetDBDevice* device,
                                    BACnetSCPacket& packet, const BACnetNetworkParameters& asGiven) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDataLinkSC::SendOutgoingPacket">;
  if (!packet.GetOrCreateBVLL()) return Here().Error("Out of memory when creating an outgoing EncapsulatedNPDU");
  Transmission transmission(*this, parameters, packet);
  // Encoding and the length check come before the transaction is created, since the transaction is
  // given the encoded frame and a packet that does not fit should not leave one behind.
  if (!transmission.Encode() || !transmission.FitsReceivers()) return false;

  bool tracked = false;
  // Routed packets are not tracked here. For the others the transaction must exist before the
  // send, so that a quick answer finds it.
  if (!packet.IsRouted() && !CreateConfirmedRequestTransactionBeforeSend(device, parameters, packet,
                                                                         transmission.GetFrame(), tracked, &asGiven)) {
    return Here().Error("Not sending the confirmed request: its transaction could not be tracked");
  }
  if (transmission.Send()) return true;
  // Removed only if no peer got the frame; after a partial send an answer may still arrive and
  // needs its transaction.
  if (tracked && !transmission.HasReachedAPeer()) RemoveSentConfirmedRequest(parameters, packet);
  return false;
}

bool BACnetDataLinkSC::SendControlMessage(BACnetSCBVLL& message, uint16_t messageId, std::string_view connectionString,
                                          Delivery delivery) {
  if (connectionString.empty()) return InSendControlMessage().Error("ConnectionString does not exist");
  if (!IsReady()) return InSendControlMessage().Error("CallbackSendMessageForPort does not exist");
  message.SetMessageId(messageId);
  std::array<uint8_t, kMaxControlMessageLength> buffer;
  BACnetStackErrorContainer error;
  const size_t length = message.Encode(buffer, error);
  if (length == 0) return InSendControlMessage().Error("Failed to encode the hub function control message");

  const size_t sent = SendEncodedPacket({buffer.data(), length}, AsOctets(connectionString), /*broadcast=*/false);
  // When the peer may already be gone, a short send still gives false but is not logged as an
  // error.
  if (sent == length || delivery == Delivery::peerMayHaveLeft) return sent == length;
  return InSendControlMessage().Error(
      "Failed to send the hub function control message, sentBytes=[%zu] outBufferLength=[%zu]", sent, length);
}

// Rewrites the stored frame of a request that first went over a direct connection, so that its
// retry can go through the hub. Returns the length written to output, or 0 when the retry should
// not be re-routed or cannot be. After a 0, output may still have been written to.
size_t BACnetDataLinkSC::RerouteRetryThroughHub(std::string_view firstConnection, std::string_view hubUri,
                                                Octets destinationVmac, Octets frame, MutableOctets output) const {
  const auto vmac = IdentityFrom<BACnetSCVmac>(destinationVmac);
  if (!vmac || firstConnection.empty() || hubUri.empty() || hubUri != hubConnector_.GetConnectedHubUri()) return 0;
  // The direct connection used the first time is still in place, so the retry can stay on it.
  if (directConnect_.FindDirectConnectionUri(*vmac) == firstConnection) return 0;

  BACnetSCPacket packet;
  BACnetStackErrorContainer error;
  if (packet.Decode(frame, error) == 0) {
    return Log().Error("#4313: the stored frame of a direct-routed request could not be decoded to re-route its retry");
  }
  BACnetSCBVLL& message = *packet.GetBVLL();
  // The hub relays by destination address, so the frame must now name the node it is for.
  message.SetDestinationVirtualAddress(*vmac);
  message.SetOriginatingVirtualAddress({});
  const size_t length = packet.Encode(output, error);
  if (length == 0) return Log().Error("#4313: the re-routed retry could not be encoded");
  return hubConnector_.FitsConnectedHubMaximums(length, EncapsulatedNpduLength(message, length)) ? length : 0;
}

// Limits

bool BACnetDataLinkSC::FitsAdvertisedMaximums(SCMaximumLengths maximums, size_t bvlcLength, size_t npduLength,
                                              const char* description) {
  // A maximum of 0 stands for no known limit and skips the check. A length equal to the maximum
  // passes, here and for the NPDU below.
  if (maximums.bvlc != 0 && bvlcLength > maximums.bvlc) {
    return Log().Error(
        "Not sending a BVLC message of [%zu] octets over %s: the peer accepts at most [%u] (Maximum BVLC Length)",
        bvlcLength, description, maximums.bvlc);
  }
  if (maximums.npdu != 0 && npduLength > maximums.npdu) {
    return Log().Error(
        "Not sending an NPDU of [%zu] octets over %s: the peer accepts at most [%u] (Maximum NPDU Length)", npduLength,
        description, maximums.npdu);
  }
  return true;
}

// Other functions carry no NPDU and yield 0, which passes any NPDU limit. A frame of 120 octets
// with a header of 16 yields 104. The std::min keeps the unsigned subtraction from wrapping round
// if the header is longer than the frame; the result is then 0.
size_t BACnetDataLinkSC::EncapsulatedNpduLength(const BACnetSCBVLL& message, size_t frameLength) {
  if (message.GetFunction() != BvlcFunction::encapsulatedNpdu) return 0;
  return frameLength - std::min(frameLength, message.GetHeaderLength());
}

}  // namespace QVRBACnetStack
