/*
 * Carries one outgoing packet from addressing to the socket. The constructor finds the route from
 * the connection string, chooses the destination, and sets the VMACs and the message ID. Encode
 * must come next, as it sets the length that FitsReceivers and Send work with. FitsReceivers comes
 * before Send, because it also notes whether the connection's own peer can take the frame.
 */
#include "stack/datalink/sc/Transmission.h"

#include "stack/datalink/sc/BACnetDataLinkSC.h"

namespace QVRBACnetStack {

// The members are initialized in the order of their declaration: FindRoute needs the link and the
// connection string, and Address needs the route and the connection's peer.
Transmission::Transmission(BACnetDataLinkSC& link, const BACnetNetworkParameters& parameters, BACnetSCPacket& packet)
    : link_(link),
      packet_(packet),
      message_(*packet.GetBVLL()),
      connectionString_(AsText(parameters.GetConnectionString())),
      route_(FindRoute()),
      connectionPeer_(link.GetHubFunction().GetPeers().FindByConnection(connectionString_)) {
  Address(parameters);
  // An answer takes the ID of the message that it answers.
  const uint16_t answeredId = parameters.GetScMessageId();
  message_.SetMessageId(answeredId != 0 ? answeredId : link.NextMessageId());
}

Transmission::Route Transmission::FindRoute() const {
  const AcceptRole& hubFunction = link_.GetHubFunctionRole();
  // The hub function is asked first, so a string that it recognizes while accepting is not looked
  // up among the hubs or direct connections.
  if (hubFunction.IsAccepting() && hubFunction.IsAcceptUriConnection(connectionString_)) return Route::hubFunction;
  if (link_.GetHubConnector().IsHubUri(connectionString_)) return Route::hub;
  const bool isDirect = link_.IsInitiatorConnection(connectionString_) ||
                        link_.GetDirectConnectManager().IsAcceptedConnectionSocket(connectionString_);
  return isDirect ? Route::direct : Route::other;
}

std::optional<BACnetSCVmac> Transmission::ChooseDestination(const BACnetNetworkParameters& parameters) const {
  // An address already in the message wins over the one in the parameters. The NPDU is looked at
  // only when neither gives a VMAC.
  if (const auto& given = message_.GetDestinationVirtualAddress()) return given;
  if (parameters.HasScVmac()) return IdentityFrom<BACnetSCVmac>(parameters.GetScVmac());
  const BACnetNPDU& npdu = packet_.GetNPDU();
  if (!npdu.HasDestinationSpecifier()) return IdentityFrom<BACnetSCVmac>(parameters.GetDestinationAddress());
  // Other connections lead to a single node, so a packet for another network needs no VMAC to find
  // its way there.
  if (route_ != Route::hub && !IsToHubFunctionItself()) return std::nullopt;

  // For another network: to its router if we know that, else to whoever is.
  const auto router = link_.GetHubConnector().FindRouteVmac(npdu.GetDestinationNetwork());
  // The hub can pass a frame on to any learned router, but our hub function only to one that is
  // its own peer. Otherwise the frame is broadcast.
  const bool isReachable = router && (route_ == Route::hub || link_.GetHubFunction().GetPeers().FindByVmac(*router));
  return isReachable ? router : kBroadcastVmac;
}

// Annex AB.5.4 and AB.4.2: a frame leaves out the VMACs that its connection implies.
void Transmission::Address(const BACnetNetworkParameters& parameters) {
  destination_ = ChooseDestination(parameters);
  if (route_ == Route::hubFunction && destination_) {
    destinationPeer_ = link_.GetHubFunction().GetPeers().FindByVmac(*destination_);
  }
  // True also without a destination. A broadcast on a direct connection is left out, because its
  // frame has to keep the broadcast VMAC.
  const bool isDirectUnicast = route_ == Route::direct && destination_ != kBroadcastVmac;
  // If the string is the connection of peer A and the destination is peer B, Send gives the same
  // frame to both, so it must name B. If only B gets it, the VMAC can go.
  const bool isOnlyToItsPeer = destinationPeer_ && (!connectionPeer_ || connectionPeer_ == destinationPeer_);

  const bool namesDestination = destination_ && !isDirectUnicast && !isOnlyToItsPeer;
  message_.SetDestinationVirtualAddress(namesDestination ? Octets(*destination_) : Octets());
  // The receiver knows the sender from the connection. Elsewhere an originating address that is
  // already set stays, and our own is filled in only when it is not a reserved one.
  if (route_ == Route::hub || isDirectUnicast) {
    message_.SetOriginatingVirtualAddress({});
  } else if (!message_.GetOriginatingVirtualAddress() && !BACnetSCCommon::IsReservedVmac(link_.GetVmac())) {
    message_.SetOriginatingVirtualAddress(link_.GetVmac());
  }
}

bool Transmission::Encode() {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDataLinkSC::SendOutgoingPacket">;
  BACnetStackErrorContainer error;
  // A length of 0 means failure, and the buffer then holds no frame to send.
  length_ = packet_.Encode(buffer_, error);
  return length_ != 0 || Here().Error("Error occurred while encoding the packet, errorType=[%u], errorCode=[%u]",
                                      static_cast<unsigned>(error.GetKind()), error.GetCode());
}

size_t Transmission::GetNpduLength() const { return BACnetDataLinkSC::EncapsulatedNpduLength(message_, length_); }

bool Transmission::FitsReceivers() {
  const size_t npduLength = GetNpduLength();
  if (route_ == Route::hub) return link_.GetHubConnector().FitsConnectedHubMaximums(length_, npduLength);
  if (route_ == Route::direct) {
    const BACnetSCDirectConnectManager& direct = link_.GetDirectConnectManager();
    // There may be an accepted and an initiated direct connection; the string tells whose limits
    // count.
    const SCNodeDescription& peer = direct.IsAcceptedConnectionSocket(connectionString_)
                                        ? direct.GetAcceptedConnection()->peer
                                        : direct.GetInitiator().peer;
    return BACnetDataLinkSC::FitsAdvertisedMaximums(peer.maximums, length_, npduLength, "the direct connection");
  }

  // A peer that is not there sets no limit.
  const auto fits = [&](const Peer* peer) {
    return !peer || BACnetSCHubFunctionManager::FitsPeer(*peer, length_, npduLength);
  };
  // Kept for Send, since a broadcast passes this check even when the connection's own peer cannot
  // take it.
  fitsConnection_ = fits(connectionPeer_);
  // A broadcast goes on without the peers that it is too long for.
  return IsHubFunctionBroadcast() || (fitsConnection_ && fits(destinationPeer_));
}

bool Transmission::Send() {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDataLinkSC::SendOutgoingPacket">;
  const BACnetSCHubFunctionManager& hubFunction = link_.GetHubFunction();
  if (IsHubFunctionBroadcast()) {
    hubFunction.SendOwnBroadcast(GetFrame(), GetNpduLength(), connectionString_, Here());
    // Set before the connection is tried, so that a failure there does not hide that the frame has
    // already gone out to peers.
    reachedAPeer_ = true;
  } else if (destinationPeer_ && destinationPeer_ != connectionPeer_) {
    if (!hubFunction.SendForwardedPacket(GetFrame(), *destinationPeer_)) {
      return Here().Error("Failed to relay the locally-originated hub function packet to the accepted peer");
    }
    reachedAPeer_ = true;
  }

  // A router drops what is for a node that is not there.
  if (IsToHubFunctionItself() && (reachedAPeer_ || (destination_ && packet_.IsRouted()))) return true;
  // A broadcast too long for the connection's own peer skips it and still succeeds.
  return !fitsConnection_ || SendOnConnection();
}

bool Transmission::SendOnConnection() {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDataLinkSC::SendOutgoingPacket">;
  const size_t sent = link_.SendEncodedPacket(GetFrame(), AsOctets(connectionString_), /*broadcast=*/false);
  // A partly sent frame is a failure too.
  return sent == length_ ||
         Here().Error("Error occurred while sending the encoded packet, sentBytes=[%zu] outBufferLength=[%zu]", sent,
                      length_);
}

}  // namespace QVRBACnetStack
