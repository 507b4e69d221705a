// Receiving: judging a frame, and acting on what is for this node.

#include "stack/datalink/sc/hub/BACnetSCHubFunctionManager.h"

#include "stack/datalink/sc/BACnetDataLinkSC.h"
#include "stack/datalink/sc/BACnetSCBVLLValidator.h"

namespace QVRBACnetStack {
namespace {

namespace Validator = BACnetSCBVLLValidator;

// Receives frames on the hub function's connections and relays, processes, refuses or drops them.
// An NPDU in transit from an admitted peer is relayed by its peeked header alone; other frames are
// decoded, checked for header faults and destination options, and then sorted by function. A
// connection without an entry in peers_ is not yet admitted, and just its Connect-Request is
// processed. The flag mayProcessLocally comes down from the option check, so that a broadcast this
// node must not act on is still passed on.
constexpr BACnetDataLinkSC::DeliveryTexts kDeliveryTexts{
    .npduFailed = "Error occurred when processing the NPDU for the hub function",
    .replyNotSent = "Failed to send the hub function network-layer response"};

}  // namespace

bool BACnetSCHubFunctionManager::ProcessIncomingPacket(Octets frame, std::string_view connectionString) {
  const ReportingScope scope;
  Peer* sender = peers_.FindByConnection(connectionString);
  const auto header = PeekHeader(frame);
  // The quick way looks at the header alone, which leaves the content for the destination to
  // judge. It needs a known sender, so a connection that is not admitted cannot have its frames
  // relayed here.
  if (sender && header && IsNpduInTransit(*header))
    return RelayNpduInTransit({frame, *header, connectionString, sender});

  // Noted before the decoding, so a connection whose first frame is faulty is tracked too.
  if (!sender) TrackConnectionAwaitingRequest(connectionString);
  return DecodeAndProcess(frame, header, connectionString, sender);
}

bool BACnetSCHubFunctionManager::DecodeAndProcess(Octets frame, const std::optional<BvlcHeader>& header,
                                                  std::string_view connectionString, Peer* sender) {
  BACnetSCPacket packet;
  packet.SetKeepUndecodedContent(true);
  BACnetStackErrorContainer error;
  const size_t decodedLength = packet.Decode(frame, error);
  if (decodedLength == 0) return RefuseUndecodable(frame, header, connectionString, sender, error);

  const Received received{frame, *header, connectionString, sender};
  const BACnetSCBVLL& message = *packet.GetBVLL();
  // Header faults are judged before the options, and for frames bound for another node as well.
  if (const auto result = RefuseBadHeader(received, message, decodedLength)) return *result;

  // Destination options are for the destination to judge.
  const bool allowsNoHello = link_->GetHubConnector().Allows(SCCompatibility::acceptDeviceWithoutHello);
  const auto refusal =
      IsUnicastForAnotherNode(*header) ? std::nullopt : Validator::CheckDestinationOptions(message, allowsNoHello);
  if (!refusal) return ProcessMessage(received, packet, /*mayProcessLocally=*/true);
  if (header->IsBroadcast()) {
    Log().Notice(
        "Broadcast BVLC carries a Must-Understand destination option this node does not understand: forwarded to the "
        "other nodes, not processed locally, no NAK sent");
    return ProcessMessage(received, packet, /*mayProcessLocally=*/false);
  }
  // The failed connection request log keeps a refused Connect-Request, and its NAK tells the host, which writes its
  // own line of it.
  if (IsRefusedAdmission(header->function, sender)) return SendNak(received, message, *refusal);
  // A refused Connect-Request from an unadmitted connection, and broadcasts, have been dealt with
  // above. What is left is a unicast, and a response among these gets no NAK, which would be an
  // answer to an answer.
  if (!IsResponseFunction(header->function)) {
    Log().Error("Hub function refused BVLC function=[%u] messageId=[%u]: %s (headerMarker=[0x%02X]); NAK sent",
                static_cast<unsigned>(header->function), header->messageId, refusal->details, refusal->headerMarker);
    return SendNak(received, message, *refusal);
  }
  Log().Notice("Silently discarding a response BVLC whose destination options are refused, no NAK sent");
  return true;
}

bool BACnetSCHubFunctionManager::RefuseUndecodable(Octets frame, const std::optional<BvlcHeader>& header,
                                                   std::string_view connectionString, const Peer* sender,
                                                   const BACnetStackErrorContainer& error) {
  Log().Error("Error occurred when decoding the packet for the hub function; classifying failure");
  Validator::ClassifyAndSendDecodeFailureNAK(*link_, frame, connectionString, error);
  // A broadcast gets no NAK; a Connect-Request is never a response.
  if (header && !header->IsBroadcast() && IsRefusedAdmission(header->function, sender)) {
    // Without a readable header nothing shows that the frame was a Connect-Request, so the
    // connection is not closed here.
    CloseUnadmitted(connectionString);
  }
  return true;
}

bool BACnetSCHubFunctionManager::SendNak(const Received& received, const BACnetSCBVLL& message,
                                         const SCRefusal& refusal) {
  // The NAK goes out before the close, since it travels over the same connection. A failed send
  // does not keep an unadmitted connection open.
  const bool sent = Validator::SendResultNak(*link_, message, refusal, received.connectionString);
  if (IsRefusedAdmission(message.GetFunction(), received.sender)) CloseUnadmitted(received.connectionString);
  return sent;
}

// Stops at the first fault, so the sender hears of one fault per frame. An empty optional lets the
// frame go on.
std::optional<bool> BACnetSCHubFunctionManager::RefuseBadHeader(const Received& received, const BACnetSCBVLL& message,
                                                                size_t decodedLength) {
  const auto function = static_cast<unsigned>(message.GetFunction());
  const bool isAnswered = !Validator::IsBroadcastOrResponse(message);
  // For a broadcast or a response this gives true without sending, which ends the frame as
  // handled; otherwise the result is that of the NAK.
  const auto refuse = [&](const SCRefusal& refusal) { return !isAnswered || SendNak(received, message, refusal); };
  // Writes its line just when no NAK goes out, so it can be called ahead of refuse in both cases.
  const auto noteDiscarded = [&](const char* fault) {
    if (isAnswered) return;
    Log().Notice("Silently discarding hub-function BVLC with %s because it is a broadcast or response message", fault);
  };

  if (Validator::HasReservedControlFlags(message)) {
    Log().Error("Hub function received BVLC with reserved control flags set. function=[%u] controlFlags=[0x%02X]",
                function, message.GetControlFlags());
    noteDiscarded("reserved control flags");
    return refuse(Validator::kReservedControlFlags);
  }
  if (Validator::CarriesForbiddenVirtualAddress(message)) {
    Log().Error("Hub function received BVLC with unexpected Virtual Address. function=[%u] controlFlags=[0x%02X]",
                function, message.GetControlFlags());
    noteDiscarded("unexpected Virtual Address");
    return refuse(Validator::kForbiddenVirtualAddress);
  }
  if (Validator::HasDataOptionsNotAllowed(message)) {
    Log().Error("Hub function received BVLC function=[%u] carrying Data Options, which shall be absent for it",
                function);
    return refuse(Validator::kDataOptionsNotAllowed);
  }
  // With 12 bytes decoded of a 15-byte frame, 3 are left over; whether that is a fault depends on
  // the function.
  if (decodedLength < received.frame.size() && RejectsTrailingData(message.GetFunction())) {
    Log().Error("Hub function received BVLC with unexpected trailing data: function=[%u] decoded=[%zu] buffer=[%zu]",
                function, decodedLength, received.frame.size());
    return refuse(Validator::kTrailingData);
  }
  return std::nullopt;
}

bool BACnetSCHubFunctionManager::ProcessMessage(const Received& received, BACnetSCPacket& packet,
                                                bool mayProcessLocally) {
  const BACnetSCBVLL& message = *packet.GetBVLL();
  const BvlcFunction function = message.GetFunction();
  // Taken ahead of the sender test, as this is the message by which a connection can become a
  // peer.
  if (const auto* request = message.As<BACnetSCConnectRequest>()) {
    return ProcessConnectRequest(*request, received.connectionString);
  }
  // Past this point received.sender is not null, which the NPDU and node message handlers rely on
  // when they use it.
  if (!received.sender) {
    Log().Error("Discarding hub-function BVLC function=[%u] from a connection that has not completed Connect-Request",
                static_cast<unsigned>(function));
    return true;
  }

  if (function == BvlcFunction::encapsulatedNpdu) return ProcessEncapsulatedNpdu(received, packet, mayProcessLocally);
  // Functions of the connection itself concern its two ends; the others may be addressed to
  // another node and then need forwarding.
  if (!IsConnectionFunction(function)) return ProcessNodeMessage(received, message, mayProcessLocally);
  if (function == BvlcFunction::disconnectRequest) return ProcessDisconnectRequest(received);
  if (function == BvlcFunction::heartbeatRequest) {
    BACnetSCHeartbeatACK acknowledgement;
    return link_->SendControlMessage(acknowledgement, message.GetMessageId(), received.connectionString);
  }
  Log().Notice("Hub function ignoring unsupported BVLL function type=[%u]", static_cast<unsigned>(function));
  return true;
}

bool BACnetSCHubFunctionManager::ProcessEncapsulatedNpdu(const Received& received, BACnetSCPacket& packet,
                                                         bool mayProcessLocally) {
  // An NPDU that fails this test is dropped before it can be relayed, and counts as handled.
  if (!IsNpduFromItsSender(received)) return true;
  // Relaying comes before local delivery, and its failure ends the matter: the NPDU is then not
  // delivered here either.
  if (!RelayNpdu(received)) return false;
  // Where this node's own hub connector is a peer, that is the way by which the node hears a broadcast.
  const BvlcHeader& header = received.header;
  // A broadcast has just been relayed to the peers. With the node's own hub connector among them,
  // delivering it here too would process it twice. A unicast is delivered here unless it is for
  // another node.
  const bool isForThisNode = header.IsBroadcast() ? !FindOwnHubConnector() : !IsUnicastForAnotherNode(header);
  if (!isForThisNode || !mayProcessLocally) return true;

  const Peer& sender = *received.sender;
  BACnetNetworkParameters parameters =
      link_->MakeReceiveParameters(*packet.GetBVLL(), received.connectionString, sender.vmac);
  // Routes are learned before the delivery, so an answer produced during it can already use them.
  link_->GetHubConnector().LearnRoutes(packet.GetNPDU(), parameters);
  return link_->DeliverNpdu(packet, received.frame, parameters, sender.helloCapabilities, kDeliveryTexts);
}

// The control messages that one node may send to any other.
bool BACnetSCHubFunctionManager::ProcessNodeMessage(const Received& received, const BACnetSCBVLL& message,
                                                    bool mayProcessLocally) {
  using enum BvlcFunction;
  const BvlcHeader& header = received.header;
  // A broadcast is forwarded and may concern this node as well; a unicast for this node is not
  // forwarded.
  const bool isForwarded = header.IsBroadcast() || IsUnicastForAnotherNode(header);
  if (isForwarded && !ForwardBvlcForAnotherNode(received)) {
    // The two address resolution functions get a log line here; for the others the failure is just
    // passed to the caller.
    if (header.function != addressResolution && header.function != addressResolutionAck) return false;
    return Log().Error("Failed to relay the hub function control packet to accepted peers");
  }

  if (const auto* announcement = message.As<BACnetSCAdvertisement>()) {
    // A forwarded unicast still counts if its destination is this node's VMAC. One for a different
    // node must not change what is kept about the sender.
    const bool concernsThisNode = !isForwarded || header.IsBroadcast() || header.destinationVmac == link_->GetVmac();
    if (!concernsThisNode || !mayProcessLocally) return true;
    const SCMaximumLengths maximums = announcement->GetMaximumLengths();
    // Replaces the lengths in the sender's own entry, which received.sender points to.
    received.sender->maximums = maximums;
    Log().Notice("BACnetSC: event=hub-function-peer-advertisement maximumBVLCLength=%u maximumNPDULength=%u",
                 maximums.bvlc, maximums.npdu);
    return true;
  }
  // What was forwarded is left for other nodes to answer. That covers a broadcast with
  // mayProcessLocally false, so the flag need not be tested again below. An addressResolutionAck
  // for this node calls for no action here.
  if (isForwarded || header.function == addressResolutionAck) return true;
  if (header.function == addressResolution) return link_->AnswerAddressResolution(message, received.connectionString);
  if (header.function == advertisementSolicitation) {
    return link_->AnswerAdvertisementSolicitation(message, received.connectionString);
  }
  Log().Notice("Hub function ignoring BVLC function=[%u] that is not for another node",
               static_cast<unsigned>(header.function));
  return true;
}

}  // namespace QVRBACnetStack
