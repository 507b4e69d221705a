/*
 * Chooses the BVLC function of an outgoing packet, encodes the packet and hands it to the host.
 * ProcessOutgoingPacket runs the processing of the base class, then the choice, then
 * SendOutgoingPacket; the I-Am of a foreign device enters at that last step with its function
 * already set. The choice depends on the function asked for, on the kind of message and on whether
 * this node is a foreign device at the moment, so it is made anew for each packet. A local
 * broadcast that has gone out is then offered to the BBMD for its tables.
 */
#include "stack/apdu/BACnetUnconfirmedRequestPDU.h"
#include "stack/datalink/OutgoingFrame.h"
#include "stack/datalink/ipv4/BACnetDataLinkIPv4.h"
#include "stack/datalink/ipv4/BACnetIPPacket.h"

namespace QVRBACnetStack {
namespace {

// These two answer a Who-Is or Who-Has but are meant for more nodes than the one that asked, so in
// reply to a forwarded request they are broadcast where other answers are unicast.
bool IsIAmOrIHave(const BACnetPDU& apdu) {
  const auto* request = apdu.As<BACnetUnconfirmedRequestPDU>();
  return request && (request->GetServiceChoice() == UnconfirmedService::iAm ||
                     request->GetServiceChoice() == UnconfirmedService::iHave);
}

// Callers pass one of three functions; whatever is not one of the two broadcasts becomes a
// unicast.
bool SetFunction(BACnetBVLL& bvll, BvllFunction function) {
  if (function == BvllFunction::originalBroadcastNpdu) return bvll.SetOriginalBroadcastNPDU();
  if (function == BvllFunction::distributeBroadcastToNetwork) return bvll.SetDistributeBroadcastToNetwork();
  return bvll.SetOriginalUnicastNPDU();
}

}  // namespace

bool BACnetDataLinkIPv4::ProcessOutgoingPacket(BACnetDBDevice* device, BACnetNetworkParameters& parameters,
                                               BACnetPacket& packet) {
  if (!BACnetDataLink::ProcessOutgoingPacket(device, parameters, packet)) {
    return Log().Error("Failed to do standard processing for the outgoingPacket");
  }
  // A packet delivered inside the stack has nothing left to put on the wire.
  if (WasDeliveredInternally()) return true;
  if (!PrepareOutgoingPacket(parameters, packet)) return Log().Error("Failed to prepare the outgoing BACnetIP packet");
  // The flag is read after PrepareOutgoingPacket, which may have changed the function.
  // Distribute-Broadcast-To-Network does not count as a broadcast, as it goes to the BBMD alone.
  if (!SendOutgoingPacket(parameters, device, packet, /*broadcast=*/packet.AsIPPacket()->IsOriginalBroadcast())) {
    return Log().Error("Failed to send the outgoing BACnetIP packet");
  }
  return true;
}

// Choosing the BVLC function. The one `asked` is that of the request being answered, or the network layer's choice
// for a new message.

bool BACnetDataLinkIPv4::PrepareOutgoingPacket(const BACnetNetworkParameters& parameters, BACnetPacket& packet) const {
  if (packet.GetDataLinkType() != DataLinkType::ipv4) {
    return Log().Error("The IPv4 data link cannot send a packet of networkType=[%u]",
                       static_cast<unsigned>(packet.GetDataLinkType()));
  }
  BACnetIPPacket* ipPacket = packet.AsIPPacket();
  if (!ipPacket) return Log().Error("OutgoingBvll is NULL");

  BACnetBVLL& bvll = ipPacket->GetBVLL();
  const BACnetPDU* apdu = packet.GetAPDU();
  // A BVLL that is complete already, such as a result or a table, goes out as it is. Only an
  // Original-Broadcast is looked at again, because a foreign device must have it distributed by
  // its BBMD.
  if (!apdu && bvll.IsValid()) return !ipPacket->IsOriginalBroadcast() || SetFunction(bvll, GetBroadcastFunction());
  const BvllFunction asked = parameters.GetBvllFunction();
  const auto function = apdu ? PrepareOutgoingBvllWithAPDU(asked, *apdu) : PrepareOutgoingBvll(asked, *ipPacket);
  return function && SetFunction(bvll, *function);
}

// A foreign device has its BBMD broadcast for it.
BvllFunction BACnetDataLinkIPv4::GetBroadcastFunction() const {
  return IsForeignDevice() ? BvllFunction::distributeBroadcastToNetwork : BvllFunction::originalBroadcastNpdu;
}

std::optional<BvllFunction> BACnetDataLinkIPv4::PrepareOutgoingBvllWithAPDU(BvllFunction asked,
                                                                            const BACnetPDU& apdu) const {
  using enum BvllFunction;
  const PduType type = apdu.GetPDUType();
  const bool isAnswer = type != PduType::confirmedRequest && type != PduType::unconfirmedRequest;
  switch (asked) {
    case originalUnicastNpdu:
      return originalUnicastNpdu;
    case originalBroadcastNpdu:
      if (isAnswer) return originalUnicastNpdu;
      // A confirmed request keeps the Original-Broadcast function even on a foreign device; only
      // unconfirmed ones follow the registration.
      return type == PduType::confirmedRequest ? originalBroadcastNpdu : GetBroadcastFunction();
    case distributeBroadcastToNetwork:
      if (isAnswer) return originalUnicastNpdu;
      // A BBMD distributes for itself. Unless it is also registered elsewhere, it sends a plain
      // broadcast, which SendOutgoingPacket then passes on to its tables.
      return IsBBMD() ? GetBroadcastFunction() : distributeBroadcastToNetwork;
    case forwardedNpdu:
      // After a forwarded Who-Is the I-Am is broadcast, or distributed through the BBMD on a
      // foreign device, while the answer to a forwarded ReadProperty goes by unicast to the peer.
      return IsIAmOrIHave(apdu) ? GetBroadcastFunction() : originalUnicastNpdu;
    default:
      return Log().Error("PANIC - do not know how to handle bvll function=[%u] here", static_cast<unsigned>(asked));
  }
}

// For a network-layer message, or a routed APDU.
std::optional<BvllFunction> BACnetDataLinkIPv4::PrepareOutgoingBvll(BvllFunction asked,
                                                                    const BACnetIPPacket& packet) const {
  using enum BvllFunction;
  const bool isAnnouncement = IsNetworkNumberAnnouncement(packet.GetNPDU());
  const bool isOwnMessage = !packet.IsRouted() && packet.GetNPDU().IsNetworkLayerMessage();
  // Comes before the switch so that our own announcement of the network number is broadcast even
  // when the question came by unicast.
  if (isOwnMessage && isAnnouncement) return GetBroadcastFunction();
  switch (asked) {
    case originalUnicastNpdu:
      return originalUnicastNpdu;
    case originalBroadcastNpdu:
    case distributeBroadcastToNetwork:
      // Our own network-layer message goes back to the one who asked, while a routed packet goes
      // on as the broadcast that it was.
      return isOwnMessage ? originalUnicastNpdu : GetBroadcastFunction();
    case forwardedNpdu:
      return isAnnouncement ? GetBroadcastFunction() : originalUnicastNpdu;
    default:
      return Log().Error("invalid BVLL function at this point in processing the outgoing message.");
  }
}

// Sending

bool BACnetDataLinkIPv4::SendOutgoingPacket(const BACnetNetworkParameters& parameters, BACnetDBDevice* device,
                                            BACnetPacket& packet, bool broadcast) {
  if (!callbacks_) return Log().Error("Callbacks does not exist");
  if (!packet.IsValid()) return Log().Error("Outgoing packet is invalid");
  if (!IsReady()) return Log().Error("Send message callback does not exist");
  FrameBuffer room;
  const Octets frame = EncodeFrame(packet, room);
  if (frame.empty()) return false;
  const BACnetIPPacket* ipPacket = packet.AsIPPacket();
  if (!ipPacket) return Log().Error("Outgoing packet does not contain a BVLL");
  // The BBMD's address comes from the registration, so the connection string in the parameters is
  // neither checked nor used here.
  if (IsForeignDevice() && ipPacket->Is(BvllFunction::distributeBroadcastToNetwork)) {
    return SendToHost(frame, registration_.bbmdAddress, broadcast);
  }

  const Octets peer = parameters.GetConnectionString();
  // An empty peer is accepted only for a broadcast, where it stands for the whole subnet.
  if (peer.size() != kIpv4MacLength && !(broadcast && peer.empty())) {
    return Log().Error("Not sending: connectionStringLength=[%zu] is not the %zu octets of a BACnet/IPv4 address",
                       peer.size(), kIpv4MacLength);
  }
  bool tracked = false;
  // Recorded before the send so that an answer that arrives at once finds its transaction. If the
  // send fails, the transaction is removed again below.
  if (!CreateConfirmedRequestTransactionBeforeSend(device, parameters, packet, frame, tracked)) {
    return Log().Error("Not sending the confirmed request: its transaction could not be tracked");
  }
  // In an answer the peer is only who asked; a broadcast of our own may name the address to broadcast to.
  const bool toWholeSubnet = broadcast && !parameters.HasDestination();
  // An empty destination together with the broadcast flag asks the host for the whole subnet.
  if (!SendToHost(frame, toWholeSubnet ? Octets() : peer, broadcast)) {
    if (tracked) RemoveSentConfirmedRequest(parameters, packet);
    return false;
  }

  // An Original-Broadcast has nothing between the BVLC header and the NPDU, so cutting off the
  // header leaves just the NPDU. A failure is only logged, because the local broadcast is already
  // out.
  if (ipPacket->IsOriginalBroadcast() &&
      !bbmd_.DistributeLocallyOriginatedBroadcast(frame.subspan(BACnetBVLLBase::kHeaderLength))) {
    Log().Error("The broadcast was sent locally but could not be distributed to the BDT and FDT");
  }
  return true;
}

// Registration requests and ordinary packets both leave through here. A frame that the host did
// not take whole counts as failed and also marks the link through SetSendFailed.
bool BACnetDataLinkIPv4::SendToHost(Octets frame, Octets destination, bool broadcast, const LogSite& site) {
  if (WasSentWhole(SendEncodedPacket(frame, destination, broadcast), frame, site)) return true;
  SetSendFailed();
  return false;
}

}  // namespace QVRBACnetStack
