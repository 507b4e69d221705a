// Judging a frame from a hub, and serving the requests among them.

#include "stack/datalink/sc/BACnetDataLinkSC.h"
#include "stack/datalink/sc/BACnetSCBVLLValidator.h"
#include "stack/host/BACnetStackCallbacks.h"

namespace QVRBACnetStack {
namespace {

namespace Validator = BACnetSCBVLLValidator;

// CheckIncomingHeader picks between this refusal and the next by whether the message has an
// originating address. A message that carries both addresses is refused for the originating one
// alone, since only one NAK goes out.
constexpr SCRefusal kOriginatingAddressNotAllowed{ErrorCode::parameterOutOfRange,
                                                  "This function shall not carry an Originating Virtual Address"};
constexpr SCRefusal kDestinationAddressNotAllowed{ErrorCode::parameterOutOfRange,
                                                  "This function shall not carry a Destination Virtual Address"};
constexpr SCRefusal kNoIncomingConnections{ErrorCode::optionalFunctionalityNotSupported,
                                           "HubConnector does not accept incoming connections"};

// Besides being handed to DeliverNpdu, the replyNotSent text is used by
// ProcessAdvertisementSolicitation when its answer cannot be sent.
constexpr BACnetDataLinkSC::DeliveryTexts kDeliveryTexts{.npduFailed = "Error occurred when processing the NDPU",
                                                         .replyNotSent = "Failed to process outgoing bvll response",
                                                         .npduConsumed = "Ignoring NPDU"};

}  // namespace

// A return of true means that the frame was dealt with, not that it was accepted: an undecodable
// frame and one refused for its trailing bytes both return true. The connection string must name a
// known hub, because the replies and the state changes below are all made on that hub's record.
bool BACnetSCHubConnector::ProcessIncomingPacket(Octets frame, std::string_view connectionString) {
  Hub* hub = FindHub(connectionString);
  if (!hub) return Log().Error("Message not handled by the HubConnector");

  BACnetSCPacket packet;
  packet.SetKeepUndecodedContent(true);
  BACnetStackErrorContainer error;
  const size_t decodedLength = packet.Decode(frame, error);
  if (decodedLength == 0) {
    Log().Error("Error occurred when decoding the packet; classifying failure");
    ClassifyAndSendDecodeFailureNak(*hub, frame, error);
    // The outcome of the NAK is not passed on. The frame counts as handled whether or not an
    // answer could be sent.
    return true;
  }

  const BACnetSCBVLL& message = *packet.GetBVLL();
  // Leftover bytes matter only for the functions that RejectsTrailingData picks. If 26 bytes of a
  // 30-byte frame decode, such a function is refused here, while another goes on to
  // ProcessIncomingBvll with the whole frame.
  if (decodedLength < frame.size() && RejectsTrailingData(message.GetFunction())) {
    Log().Error("Hub connector received BVLC with unexpected trailing data: function=[%u] decoded=[%zu] buffer=[%zu]",
                static_cast<unsigned>(message.GetFunction()), decodedLength, frame.size());
    // Broadcasts and responses are dropped without an answer, as in the checks further down.
    if (!Validator::IsBroadcastOrResponse(message))
      SendBvlcResultNak(*hub, *PeekHeader(frame), Validator::kTrailingData);
    return true;
  }
  return ProcessIncomingBvll(*hub, packet, frame);
}

// Runs the checks in a fixed order and hands what passes them to DispatchByFunction. Each check
// returns an empty optional to let the message go on. A value means that the message ends there,
// and that value becomes the result of the whole call.
bool BACnetSCHubConnector::ProcessIncomingBvll(Hub& hub, BACnetSCPacket& packet, Octets frame) {
  const ReportingScope scope;
  const BACnetSCBVLL& message = *packet.GetBVLL();
  if (const auto result = CheckIncomingHeader(hub, message)) return *result;
  // A heartbeat is only for a hub that has been silent.
  if (IsConnectedHub(hub)) hub.connection.heartbeatDue = link_->GetCallbacks().Now() + GetHeartbeatTimeout();
  // The options are checked after the heartbeat time has been moved, so a message refused for its
  // options still shows that the hub is alive. One stopped by CheckIncomingHeader does not count
  // as a sign of life.
  if (const auto result = CheckIncomingHeaderOptions(hub, message)) return *result;

  const BvlcFunction function = message.GetFunction();
  // Results and connection functions must pass before the hub is connected, because the answer to
  // this node's own Connect-Request arrives then, be it an accept or a NAK. Anything else from a
  // hub that is not the connected one is dropped and reported as handled.
  if (!IsConnectedHub(hub) && function != BvlcFunction::result && !IsConnectionFunction(function)) {
    Log().Notice("Silently discarding BVLC function=[%u] received outside the established hub connection",
                 static_cast<unsigned>(function));
    return true;
  }
  return DispatchByFunction(hub, packet, frame);
}

// Tests what the header alone can show: control flags, then virtual addresses, then data options.
// The first failure decides the outcome. A request sent to this node alone is answered with a NAK,
// but a broadcast or a response is only dropped, so that two nodes never trade errors about
// errors.
std::optional<bool> BACnetSCHubConnector::CheckIncomingHeader(const Hub& hub, const BACnetSCBVLL& message) {
  const auto function = static_cast<unsigned>(message.GetFunction());
  const bool isAnswered = !Validator::IsBroadcastOrResponse(message);
  if (Validator::HasReservedControlFlags(message)) {
    Log().Error("Hub connector received BVLC with reserved control flags set. function=[%u] controlFlags=[0x%02X]",
                function, message.GetControlFlags());
    if (isAnswered) return SendIncomingOptionNAK(hub, message, Validator::kReservedControlFlags);
    return Validator::Discard(
        "Silently discarding hub-connector BVLC with reserved control flags because it is a broadcast or response "
        "message");
  }
  if (Validator::CarriesForbiddenVirtualAddress(message)) {
    const bool hasOrigin = message.GetOriginatingVirtualAddress().has_value();
    if (isAnswered) {
      return SendIncomingOptionNAK(hub, message,
                                   hasOrigin ? kOriginatingAddressNotAllowed : kDestinationAddressNotAllowed);
    }
    return Validator::Discard(
        "Silently discarding hub-connector response BVLC with unexpected Virtual Address, no NAK sent");
  }
  // A message without a destination address counts as meant for this node: value_or then compares
  // vmac_ with itself and the test fails. Broadcasts are let through as well, although their
  // address differs from vmac_.
  if (message.GetDestinationVirtualAddress().value_or(vmac_) != vmac_ && !Validator::IsBroadcast(message)) {
    return Validator::Discard("Silently discarding hub-connector BVLC addressed to a different VMAC");
  }
  if (Validator::HasDataOptionsNotAllowed(message)) {
    Log().Error("Hub connector received BVLC function=[%u] carrying Data Options, which shall be absent for it",
                function);
    // For a broadcast or a response the left side is already true, so the message ends as handled
    // and no NAK is sent. Otherwise the result is that of sending the NAK.
    return !isAnswered || SendIncomingOptionNAK(hub, message, Validator::kDataOptionsNotAllowed);
  }
  return std::nullopt;
}

// Its refusals are those of the incoming message's processing, which runs it.
std::optional<bool> BACnetSCHubConnector::CheckIncomingHeaderOptions(const Hub& hub, const BACnetSCBVLL& message) {
  // The strict form is asked for, so a missing Hello is always reported here. The one exception is
  // made below, and only for a Connect-Accept.
  const auto refusal = Validator::CheckDestinationOptions(message, /*allowConnectRequestWithoutHello=*/false);
  if (!refusal) return std::nullopt;
  if (Validator::IsBroadcast(message)) {
    return Validator::Discard("Silently discarding broadcast BVLC with unsupported MU option, no NAK sent");
  }
  // This error code is what tells a missing Hello from the other refusals. All three conditions
  // must hold for the waiver: this code, a Connect-Accept, and the compatibility flag. A
  // Connect-Accept refused for another reason is still discarded.
  const bool lacksOnlyHello = refusal->code == ErrorCode::inconsistentParameters;
  if (lacksOnlyHello && message.As<BACnetSCConnectAccept>() && Allows(SCCompatibility::acceptHubWithoutHello)) {
    Log().Notice(
        "BACnet/SC compatibility: accepting Connect-Accept without Hello destination option (hub is non-conformant per "
        "ASHRAE 135-2024 AB.2.3.1.2)");
    return std::nullopt;
  }
  // Broadcasts have already left above, so only responses remain to be kept from drawing a NAK.
  if (!IsResponseFunction(message.GetFunction())) return SendIncomingOptionNAK(hub, message, *refusal);
  return Validator::Discard(
      "Silently discarding hub-connector response BVLC with refused destination options, no NAK sent");
}

// Relies on the checks in ProcessIncomingBvll having passed. The five answer functions share
// ProcessAnswer, since each of them refers to a message that this node sent earlier. The others
// are served here or by a method of their own.
bool BACnetSCHubConnector::DispatchByFunction(Hub& hub, BACnetSCPacket& packet, Octets frame) {
  using enum BvlcFunction;
  const BACnetSCBVLL& message = *packet.GetBVLL();
  switch (message.GetFunction()) {
    case result:
    case addressResolutionAck:
    case connectAccept:
    case disconnectAck:
    case heartbeatAck:
      return ProcessAnswer(hub, message);
    case encapsulatedNpdu:
      return ProcessEncapsulatedNPDU(hub, packet, frame);
    case addressResolution:
      return ProcessAddressResolution(hub, message);
    case advertisement:
      if (message.GetOriginatingVirtualAddress()) {
        return Validator::Discard(
            "BACnetSC: event=relayed-advertisement-not-recorded - an Advertisement from another node (OVA present) "
            "does not describe the hub");
      }
      hub.SetAdvertisedPeerStatus(*message.As<BACnetSCAdvertisement>());
      return true;
    case advertisementSolicitation:
      return ProcessAdvertisementSolicitation(hub, message);
    case connectRequest:
      Log().Notice("Received ConnectRequest, but HubConnector does not accept incoming connections; sending NAK");
      return SendIncomingOptionNAK(hub, message, kNoIncomingConnections);
    case disconnectRequest:
      // The acknowledgement is not sent from here. The message ID and the status are stored, and
      // the Connected step of the state machine later sends a Disconnect-ACK with this same ID and
      // closes the WebSocket.
      hub.connection.peerDisconnectMessageId = message.GetMessageId();
      hub.connection.disconnectRequest = BACnetSCDisconnectRequestStatus::completed;
      return true;
    case heartbeatRequest: {
      BACnetSCHeartbeatACK acknowledgement;
      // Unlike a disconnect, a heartbeat is answered at once, and the answer repeats the ID of the
      // request.
      return SendMessage(hub, acknowledgement, message.GetMessageId()) || Log().Error("Failed to send HeartbeatAck");
    }
    case proprietaryMessage:
      return Log().Error("Not Yet implemented");
  }
  // The switch has no default, so this line is reached by a function value that none of the cases
  // names.
  return Log().Error("Invalid sc bvlc function type=[%u]", static_cast<unsigned>(message.GetFunction()));
}

bool BACnetSCHubConnector::ProcessEncapsulatedNPDU(const Hub& hub, BACnetSCPacket& packet, Octets frame) {
  const ReportingScope scope;  // the delivery's lines are this step's, not the receive step's that runs it
  BACnetNetworkParameters parameters = link_->MakeReceiveParameters(*packet.GetBVLL(), hub.uri, hub.peer.vmac);
  // The routes are learned before the NPDU is delivered, and both steps work with the same
  // parameters, which were made from the hub's URI and VMAC.
  LearnRoutes(packet.GetNPDU(), parameters);
  return link_->DeliverNpdu(packet, frame, parameters, hub.peer.helloCapabilities, kDeliveryTexts);
}

// Ends in one of three ways: a broadcast gets no answer, a node that does not accept direct
// connections sends a NAK, and otherwise an ACK goes out with the ID of the request.
bool BACnetSCHubConnector::ProcessAddressResolution(const Hub& hub, const BACnetSCBVLL& request) {
  const ReportingScope scope;
  if (Validator::IsBroadcast(request)) {
    return Validator::Discard(
        "Discarding an Address-Resolution sent to the broadcast VMAC; no response is sent to a broadcast");
  }
  if (!link_->GetDirectConnectAcceptRole().IsEnabled()) {
    Log().Notice("Received Address-Resolution but direct connect accept is not enabled; sending NAK");
    return SendIncomingOptionNAK(hub, request, Validator::kNoDirectConnections);
  }
  BACnetSCAddressResolutionACK answer;
  // An originating address means that the hub relayed the request for another node, so the answer
  // is addressed to that node. Without one the hub itself asked, and the answer carries no
  // destination.
  if (const auto& asker = request.GetOriginatingVirtualAddress()) answer.SetDestinationVirtualAddress(*asker);
  // The limit is the size of the buffer into which SendMessage encodes, so a longer description
  // could not be sent from there.
  if (!link_->DescribeThisNode(answer, kMaxControlMessageLength)) {
    return Log().Error("Out of memory when creating addressResolutionACK");
  }
  return SendMessage(hub, answer, request.GetMessageId()) || Log().Error("Failed to send AddressResolutionACK");
}

// The Advertisement that goes back is a message in its own right and not an acknowledgement. It
// therefore takes a fresh message ID, where ProcessAddressResolution repeats the ID of the
// request.
bool BACnetSCHubConnector::ProcessAdvertisementSolicitation(const Hub& hub, const BACnetSCBVLL& request) {
  const ReportingScope scope;
  if (Validator::IsBroadcast(request)) {
    return Validator::Discard("Ignoring a broadcast Advertisement-Solicitation without sending a response");
  }
  BACnetSCAdvertisement answer;
  if (!link_->DescribeThisNode(answer)) return Log().Error("Failed to set the advertisement");
  if (const auto& asker = request.GetOriginatingVirtualAddress()) answer.SetDestinationVirtualAddress(*asker);
  return SendMessage(hub, answer, link_->NextMessageId()) || Log().Error("%s", kDeliveryTexts.replyNotSent);
}

}  // namespace QVRBACnetStack
