/*
 * Takes frames from the host, finds which role owns the connection they came in on, and hands them
 * to that role. An NPDU then passes through DeliverNpdu, which strips and judges its data options,
 * lets the network layer process it, and either delivers the APDU or sends the network layer's
 * reply. Replies leave through ProcessOutgoingPacket, so they meet the same checks as other
 * outgoing packets. The last part builds the control messages in which this node describes itself,
 * from the state of the accept role and the hub connector.
 */
#include "stack/datalink/sc/BACnetDataLinkSC.h"
#include "stack/datalink/sc/BACnetSCBVLLValidator.h"
#include "stack/network/BACnetNetworkLayer.h"

namespace QVRBACnetStack {
namespace {

// Keeps the order of the options, so that the attributes given to ProcessAPDU line up with those
// in the message.
DataAttributes AttributesOf(const BACnetSCBVLL& message) {
  DataAttributes attributes;
  for (const BACnetSCHeaderOption& option : message.GetDataOptions()) {
    attributes.push_back({option.GetHeaderOptionType(), option.IsMustUnderstand(), option.GetHeaderData()});
  }
  return attributes;
}

}  // namespace

bool BACnetDataLinkSC::ProcessIncomingPacket(Octets frame, Octets source, Octets destination) {
  if (frame.empty()) return Log().Error("Buffer is NULL or empty");
  if (source.empty()) return Log().Error("SourceConnectionString is NULL or empty");
  if (IsOutOfService()) {
    Log().Notice("Ignoring incoming BACnet/SC packet because the Secure Connect Network Port is out of service");
    return false;
  }
  // The maximum itself is still allowed: with a maximum of 1500, a frame of 1500 octets goes on
  // and one of 1501 is dropped. The drop returns true, so the caller sees a frame that was dealt
  // with and not a failure.
  if (const uint16_t maximum = hubConnector_.GetMaximumLengths().bvlc; frame.size() > maximum) {
    Log().Notice("Discarding incoming BACnet/SC BVLC length=[%zu] because it exceeds the configured maximum=[%u]",
                 frame.size(), maximum);
    return true;
  }

  const std::string_view connectionString = AsText(source);
  // Accept roles are matched by the URI the frame arrived on. When the host gives no destination,
  // the source string has to serve for that too.
  const std::string_view receivingUri = destination.empty() ? connectionString : AsText(destination);
  const auto accepts = [&](AcceptRole& role) {
    if (callbacks_ && !role.IsListening()) role.NoteFrameReceivedOn(receivingUri, GetListeningHost());
    return role.IsAccepting() && role.IsAcceptUriConnection(receivingUri);
  };
  // The first match wins. Connections this node opened, to a hub or to a direct peer, are
  // recognised by their source string before the receiving URI is tried against the accept roles.
  // If both accept roles match the same URI, the hub function gets the frame.
  if (hubConnector_.IsHubUri(connectionString)) return hubConnector_.ProcessIncomingPacket(frame, connectionString);
  if (IsInitiatorConnection(connectionString)) return directConnect_.ProcessIncomingPacket(frame, connectionString);
  if (accepts(state_.hubFunctionRole)) return hubFunction_.ProcessIncomingPacket(frame, connectionString);
  if (accepts(state_.directAcceptRole)) return directConnect_.ProcessIncomingPacket(frame, connectionString);
  return Log().Error("Received packet from an unknown uri, ignore");
}

// NPDUs

BACnetNetworkParameters BACnetDataLinkSC::MakeReceiveParameters(const BACnetSCBVLL& message,
                                                                std::string_view connectionString,
                                                                const BACnetSCVmac& peerVmac) const {
  BACnetNetworkParameters parameters;
  parameters.SetConnectionString(AsOctets(connectionString));
  parameters.SetDataLinkType(DataLinkType::sc);
  StampNetworkParameters(parameters);
  // The relay address is the neighbour that handed over the frame, which need not be the node that
  // wrote it. For a frame that names its originator, the two can differ.
  parameters.SetRelayAddress(peerVmac);
  // What a hub sends without naming an originator is answered without naming a destination.
  if (const auto& named = message.GetOriginatingVirtualAddress(); named || !hubConnector_.IsHubUri(connectionString)) {
    // A named originator wins over the peer. For example, if peer A passes on a message that names
    // B, the source address is B while the relay address stays A. Without a name, a peer that is
    // not a hub is taken as the originator itself.
    const BACnetSCVmac originator = named.value_or(peerVmac);
    parameters.SetOriginatingVirtualAddress(originator);
    parameters.SetSourceAddress(originator);
  }
  parameters.SetScMessageId(message.GetMessageId());
  parameters.SetBroadcast(BACnetSCBVLLValidator::IsBroadcast(message));
  return parameters;
}

bool BACnetDataLinkSC::DeliverNpdu(BACnetSCPacket& packet, Octets frame, BACnetNetworkParameters& parameters,
                                   uint8_t peerHelloCapabilities, const DeliveryTexts& texts, LogSite site) {
  // Made before anything is processed, so that running out of memory is found while the packet has
  // not yet been acted on.
  BACnetSCPacket answer;
  if (!answer.GetOrCreateBVLL()) return site.Error("Out of memory when creating outgoingEncapsulatedNpdu");
  BACnetSCBVLLValidator::StripRelayedDataOptions(*packet.GetBVLL(), packet.GetNPDU(), peerHelloCapabilities);
  // Judged after the strip, since what it removes is not acted on. An NPDU for another network takes its options along
  // (clause 6), for the node that it is for to judge.
  if (!IsNetworkNumber(packet.GetNPDU().GetDestinationNetwork())) {
    if (const auto refusal = BACnetSCBVLLValidator::CheckDataOptions(*packet.GetBVLL()))
      return RefuseDataOption(*packet.GetBVLL(), *refusal, parameters, site);
  }
  // True means that no answer was called for or that the reject was sent; a reject that could not
  // be sent gives false.
  if (packet.HasUnknownNetworkMessage()) {
    return !HandleProcessingErrors(packet.GetContentError(), parameters, packet, answer) ||
           SendRejectMessageToNetwork(parameters, answer, site);
  }

  BACnetStackErrorContainer error;
  // An offset of 0 means that the packet has no APDU. Otherwise the APDU runs from the offset to
  // the end of the frame: with 30 octets and an offset of 12, it is the last 18.
  const Octets apdu = packet.GetApduOffset() == 0 ? Octets() : frame.subspan(packet.GetApduOffset());
  const auto result = networkLayer_->ProcessNPDUOnly(packet, parameters, answer, error, apdu);
  if (result == ReceiveResult::handled)
    return !texts.npduConsumed || BACnetSCBVLLValidator::Discard(texts.npduConsumed, site);
  if (result == ReceiveResult::failed) {
    // One kind of failure is answered and not just logged: a network message of an unknown type.
    // The reject goes to a unicast sender, while a broadcast is passed over in silence and counts
    // as handled.
    if (!BACnetNetworkLayer::IsRejectForUnknownNetworkMessage(error, answer)) return site.Error("%s", texts.npduFailed);
    return parameters.GetBroadcastFlag() || SendRejectMessageToNetwork(parameters, answer, site);
  }
  // An APDU leaves here. What follows deals with replies to network layer messages.
  if (!packet.GetNPDU().IsNetworkLayerMessage()) return DeliverApdu(packet, parameters, answer);

  // An answer that was not filled in means that the network layer has nothing to say, which is a
  // success.
  if (!answer.IsValid()) return true;
  AddressNetworkLayerReplyAsLocalBroadcast(parameters, answer);
  return ProcessOutgoingPacket(nullptr, parameters, answer) || site.Error("%s", texts.replyNotSent);
}

// Annex AB.2.3: a message with a Must Understand option that is not understood is discarded, and a unicast is
// answered with a NAK.
bool BACnetDataLinkSC::RefuseDataOption(const BACnetSCBVLL& message, const SCRefusal& refusal,
                                        const BACnetNetworkParameters& parameters, LogSite site) {
  const std::string_view connectionString = AsText(parameters.GetConnectionString());
  // For a broadcast the refusal is complete without an answer, hence true. For a unicast the
  // result is whether the NAK was sent.
  if (BACnetSCBVLLValidator::IsBroadcast(message)) {
    // The connection string is a view without a terminating null, so it is printed with an
    // explicit length.
    site.Notice(
        "Broadcast Encapsulated-NPDU carries a Must-Understand data option this node does not understand "
        "(headerMarker=[0x%02X]) on %.*s: not processed locally, no NAK sent",
        refusal.headerMarker, static_cast<int>(connectionString.size()), connectionString.data());
    return true;
  }
  site.Error(
      "Refusing an Encapsulated-NPDU with a Must-Understand data option this node does not understand "
      "(headerMarker=[0x%02X] messageId=[%u]) on %.*s: not processed, NAK sent",
      refusal.headerMarker, message.GetMessageId(), static_cast<int>(connectionString.size()), connectionString.data());
  return BACnetSCBVLLValidator::SendResultNak(*this, message, refusal, connectionString);
}

// An APDU that could not be decoded is answered from the error it left behind and counts as
// handled. The others go to ProcessAPDU together with the data options that survived the strip.
bool BACnetDataLinkSC::DeliverApdu(BACnetSCPacket& packet, BACnetNetworkParameters& parameters,
                                   BACnetSCPacket& answer) {
  if (!packet.HasUndecodedApdu()) return ProcessAPDU(packet, parameters, answer, AttributesOf(*packet.GetBVLL()));
  BACnetStackErrorContainer error;
  packet.TakeUndecodedApdu(error);
  AnswerUndecodableApdu(error, packet, parameters, answer);
  return true;
}

bool BACnetDataLinkSC::SendRejectMessageToNetwork(BACnetNetworkParameters& parameters, BACnetSCPacket& answer,
                                                  LogSite site) {
  return ProcessOutgoingPacket(nullptr, parameters, answer) ||
         site.Error("Failed to send the Reject-Message-To-Network");
}

// What this node says of itself

bool BACnetDataLinkSC::AnswerAddressResolution(const BACnetSCBVLL& request, std::string_view connectionString,
                                               LogSite site) {
  // A node that does not accept direct connections has no URIs to give, so it answers with a NAK.
  if (!state_.directAcceptRole.IsEnabled()) {
    return BACnetSCBVLLValidator::SendResultNak(*this, request, BACnetSCBVLLValidator::kNoDirectConnections,
                                                connectionString);
  }

  BACnetSCAddressResolutionACK answer;
  // The address comes first, since it takes of the room for the URIs.
  BACnetSCBVLLValidator::SetReplyOriginatingAddress(*this, request, answer);
  if (!DescribeThisNode(answer, kMaxControlMessageLength, site)) {
    return site.Error("Out of memory when creating AddressResolutionACK");
  }
  // Carries the message ID of the request, by which the requester can match the answer to it.
  return SendControlMessage(answer, request.GetMessageId(), connectionString);
}

bool BACnetDataLinkSC::AnswerAdvertisementSolicitation(const BACnetSCBVLL& request, std::string_view connectionString,
                                                       LogSite site) {
  BACnetSCAdvertisement answer;
  if (!DescribeThisNode(answer)) return site.Error("Failed to populate Advertisement");
  BACnetSCBVLLValidator::SetReplyOriginatingAddress(*this, request, answer);
  // Unlike the address resolution answer, an advertisement goes out under a message ID of its own.
  return SendControlMessage(answer, NextMessageId(), connectionString);
}

bool BACnetDataLinkSC::DescribeThisNode(BACnetSCAddressResolutionACK& message, size_t limit, LogSite site) const {
  const std::vector<std::string>& uris = state_.directAcceptRole.GetUris();
  // No count means that the URIs could not be added at all. A count below the number of URIs means
  // that the limit was reached: with 3 of 5 added, the shortfall is logged and the message still
  // goes out with those 3.
  const std::optional<size_t> count = message.AddWebsocketUris(uris, limit);
  if (!count) return false;
  if (*count != uris.size()) {
    site.Error("Address-Resolution-ACK carries %zu of %zu accept URIs; the rest do not fit in the message", *count,
               uris.size());
  }
  return true;
}

bool BACnetDataLinkSC::DescribeThisNode(BACnetSCAdvertisement& message) const {
  return message.SetAll(hubConnector_.GetHubConnectorState(), state_.directAcceptRole.IsEnabled(),
                        hubConnector_.GetMaximumLengths());
}

// On failure isOutOfMemory is handed through to SetAll, so that the caller can tell a lack of
// memory from other causes.
bool BACnetDataLinkSC::DescribeThisNode(BACnetSCConnectMessage& message, bool& isOutOfMemory) const {
  if (!message.SetAll({GetVmac(), GetUuid(), hubConnector_.GetMaximumLengths(), hubConnector_.GetHelloCapabilities()},
                      &isOutOfMemory)) {
    return false;
  }
  // Has to follow SetAll, which is given the hello capabilities; removing the option earlier would
  // leave it in the message.
  if (hubConnector_.Allows(SCCompatibility::sendWithoutHello)) {
    message.RemoveDestinationOptionsOfType(BACnetSCHeaderOption::kHelloType);
  }
  return true;
}

}  // namespace QVRBACnetStack
