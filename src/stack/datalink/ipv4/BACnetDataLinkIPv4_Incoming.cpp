/*
 * Takes one received frame from the host through BVLL decoding, the drop rules, the dispatch by
 * BVLC function and the network layer. An Exchange carries the sender, the parameters, the
 * received packet and the answer from step to step. Handlers return a Next that says what is left
 * to do, and ProcessIncomingPacket alone turns it into a sent answer, a call of ProcessAPDU or a
 * result for the caller. The BVLC function noted in the parameters on the way in later decides how
 * the answer travels.
 */
#include "stack/database/BACnetDatabase.h"
#include "stack/datalink/ipv4/Exchange.h"
#include "stack/network/BACnetNetworkLayer.h"

namespace QVRBACnetStack {
namespace {

// Goes by the BVLC function and not by the destination address. The result is kept in the
// parameters, where ProcessNPDU uses it to stay silent about a broadcast service that it does not
// know.
bool CarriesBroadcast(BvllFunction function) {
  return function == BvllFunction::originalBroadcastNpdu || function == BvllFunction::forwardedNpdu ||
         function == BvllFunction::distributeBroadcastToNetwork;
}

// Only a BBMD serves these; they are the functions that have a NAK.
bool IsRequestToBBMD(BvllFunction function) { return GetNakOf(function).has_value(); }

// A network-layer message that asks for an answer.
bool IsNetworkQuery(NetworkMessageType type) {
  return type == NetworkMessageType::whoIsRouterToNetwork || type == NetworkMessageType::initializeRoutingTable ||
         type == NetworkMessageType::whatIsNetworkNumber;
}

}  // namespace

bool BACnetDataLinkIPv4::ProcessIncomingPacket(Octets frame, Octets source, Octets destination) {
  if (frame.empty()) return Log().Error("Buffer is NULL or empty");
  if (source.empty()) return Log().Error("SourceConnectionString is NULL or empty");
  if (source.size() != kIpv4MacLength) return Log().Error("Invalid sourceConnectionStringLength for BACnetIPv4");

  Exchange exchange;
  exchange.sender = source;
  exchange.parameters.SetConnectionString(source);
  exchange.parameters.SetDataLinkType(DataLinkType::ipv4);
  StampNetworkParameters(exchange.parameters);

  BACnetStackErrorContainer error;
  const size_t headerLength = exchange.incoming.DecodeBVLL(frame, error);
  if (headerLength == 0) {
    // Logged here only when the decoder has set no error of its own.
    if (!error.IsSet()) Log().Error("Failed to decode the incoming BVLL");
    return false;
  }
  const uint16_t declaredLength = exchange.GetRequest().GetLength();
  // The header must lie within the declared length, because subspan below needs an offset inside
  // the span. A declared length of 3 with a header of 4 stops here.
  if (declaredLength < headerLength) {
    return Log().Error(
        "BVLC declared length is shorter than this message's own header. declaredLength=[%u], headerLength=[%zu]",
        declaredLength, headerLength);
  }
  // Octets after the declared length are ignored. A frame of 30 octets with a declared length of
  // 25 and a header of 4 gives an NPDU of 21.
  exchange.npdu = frame.first(declaredLength).subspan(headerLength);
  // A dropped frame counts as handled, so the host sees no error.
  if (ShouldDrop(exchange.GetRequest().GetFunction(), source, destination)) return true;

  switch (ProcessBVLL(exchange)) {
    case Next::sendAnswer:
      return SendAnswer(exchange);
    case Next::processApdu:
      return ProcessAPDU(exchange.incoming, exchange.parameters, exchange.outgoing);
    case Next::nothing:
      return true;
    case Next::reportNak:
      return Log().Error("Received bvllResult NACK");
    case Next::fail:
      break;
  }
  return Log().Error("Failed to ProcessBVLL");
}

// Picks out well-formed frames that must get no reaction at all. An empty destination is not a
// broadcast address, so the first rule does not apply to it and the request goes on to its NAK.
bool BACnetDataLinkIPv4::ShouldDrop(BvllFunction function, Octets source, Octets destination) const {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDataLinkIPv4::ProcessIncomingPacket">;
  // Or every node on the subnet would answer with a NAK.
  if (!IsBBMD() && IsRequestToBBMD(function) && IsBroadcastAddress(destination)) {
    Here().Notice(
        "Fyi - BBMD-only BVLL function=[%u] received on a broadcast address by a non-BBMD; dropped without a NAK",
        static_cast<unsigned>(function));
    return true;
  }
  // Or we would route it a second time.
  if (HasRouterPort() && function == BvllFunction::originalBroadcastNpdu && localAddress_ == source) {
    Here().Notice(
        "Fyi - dropping an Original-Broadcast-NPDU from this router port's own address: its own broadcast, looped back "
        "by the host");
    return true;
  }
  return false;
}

BACnetDataLinkIPv4::Next BACnetDataLinkIPv4::ProcessBVLL(Exchange& exchange) {
  const BvllFunction function = exchange.GetRequest().GetFunction();
  // Noted before any handler runs, because PrepareOutgoingPacket reads it back to choose the
  // function of the answer.
  exchange.parameters.SetBvllFunction(function);
  exchange.parameters.SetBroadcast(CarriesBroadcast(function));
  // Requests for a BBMD are settled here and do not reach the switch; a plain node answers them
  // with their NAK.
  if (IsRequestToBBMD(function)) return IsBBMD() ? ProcessRequestToBBMD(exchange) : Refuse(exchange);
  switch (function) {
    case BvllFunction::originalUnicastNpdu:
      return ProcessNPDU(exchange);
    case BvllFunction::originalBroadcastNpdu:
      return ProcessBVLLOriginalBroadcastNPDU(exchange);
    case BvllFunction::forwardedNpdu:
      return ProcessBVLLForwardedNPDU(exchange);
    case BvllFunction::result:
      return ProcessBVLLResult(exchange);
    default:
      return Next::nothing;  // a table that we never ask for
  }
}

// The NPDU

BACnetDataLinkIPv4::Next BACnetDataLinkIPv4::ProcessNPDU(Exchange& exchange) {
  if (exchange.npdu.empty()) {
    return Fail(Log().Error("BVLL is OriginalUnicastNDPU but buffer is empty when an NPDU is expected"));
  }
  BACnetStackErrorContainer error;
  const ReceiveResult result = networkLayer_->ProcessingIncomingNPDU(exchange.npdu, exchange.incoming,
                                                                     exchange.parameters, exchange.outgoing, error);
  if (result == ReceiveResult::handled) return Next::nothing;
  if (result == ReceiveResult::failed) {
    // A reject here would have every node that lacks the service answer the same broadcast.
    if (error.IsReject(RejectReason::unrecognizedService) && exchange.parameters.IsBroadcast()) return Next::nothing;
    // A failure without an error but with a valid outgoing packet passes on, and that packet is
    // sent as the answer.
    if (error.IsSet() || !exchange.outgoing.IsValid()) return AnswerProcessingError(exchange, error);
  }
  if (exchange.outgoing.IsValid()) return Next::sendAnswer;
  const BACnetNPDU& npdu = exchange.incoming.GetNPDU();
  // A network-layer message that asks nothing ends here. A query for which no answer has been
  // prepared still goes on to ProcessAPDU, as does an APDU.
  const bool settled = npdu.IsNetworkLayerMessage() && !IsNetworkQuery(npdu.GetNetworkLayerMessageType());
  return settled ? Next::nothing : Next::processApdu;
}

BACnetDataLinkIPv4::Next BACnetDataLinkIPv4::ProcessBVLLForwardedNPDU(Exchange& exchange) {
  if (exchange.npdu.empty()) {
    return Fail(Log().Error("BVLL is ForwardedNPDU but buffer is empty when an NPDU is expected"));
  }
  // A missing origin becomes the zero address, which IsUsableSourceAddress turns down below.
  const BIpAddress origin = exchange.GetRequest().GetForwardedNPDU().value_or(BIpAddress{});
  if (IsBBMD()) {
    // Our own forward has come back to us. It is dropped whole, neither distributed again nor
    // processed.
    if (IsFromThisBBMD(exchange)) return Next::nothing;
    DistributeAsForwardedNPDU(exchange, origin);
  }
  // Answers go straight to the node that asked.
  if (exchange.parameters.SetRelayAddress(exchange.sender) && IsUsableSourceAddress(origin)) {
    // Replaces the address of the forwarding node, which stays known as the relay address. If the
    // origin cannot be one node's address, answers go to the forwarding node instead.
    exchange.parameters.SetConnectionString(origin);
  }

  BACnetStackErrorContainer error;
  const ReceiveResult result = networkLayer_->ProcessingIncomingNPDU(exchange.npdu, exchange.incoming,
                                                                     exchange.parameters, exchange.outgoing, error);
  if (result == ReceiveResult::failed) return AnswerProcessingError(exchange, error);
  if (result == ReceiveResult::handled) return Next::nothing;
  // Only network-layer messages look at the outgoing packet here; an APDU always goes on to
  // ProcessAPDU.
  if (!exchange.incoming.GetNPDU().IsNetworkLayerMessage()) return Next::processApdu;
  return exchange.outgoing.IsValid() ? Next::sendAnswer : Next::nothing;
}

// Answers

BACnetDataLinkIPv4::Next BACnetDataLinkIPv4::AnswerProcessingError(Exchange& exchange,
                                                                   const BACnetStackErrorContainer& error,
                                                                   const LogSite& site) {
  // With no error set there is nothing to tell the peer, so the exchange fails without an answer.
  if (!error.IsSet()) return Fail(site.Error("Failed to process the incoming NPDU"));
  // The error becomes a reply in the outgoing packet; false means that no reply could be made of
  // it.
  if (HandleProcessingErrors(error, exchange.parameters, exchange.incoming, exchange.outgoing)) return Next::sendAnswer;
  return Fail(site.Error("Failed to handle processing error"));
}

// A code that cannot be set leaves the packet invalid but still asks for sending, so the failure
// comes to light on the sending path, where SendOutgoingPacket turns an invalid packet down.
BACnetDataLinkIPv4::Next BACnetDataLinkIPv4::Answer(Exchange& exchange, BvlcResultCode code) {
  exchange.outgoing.SetValid(exchange.outgoing.GetBVLL().SetResultCode(code));
  return Next::sendAnswer;
}

// The NAK code follows from the function of the request, so the same call serves a node that is no
// BBMD and a BBMD that turns a request down.
BACnetDataLinkIPv4::Next BACnetDataLinkIPv4::Refuse(Exchange& exchange) {
  exchange.outgoing.SetValid(
      exchange.outgoing.GetBVLL().SetNakResultCodeByFunction(exchange.GetRequest().GetFunction()));
  return Next::sendAnswer;
}

bool BACnetDataLinkIPv4::SendAnswer(Exchange& exchange) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDataLinkIPv4::ProcessIncomingPacket">;
  if (ProcessOutgoingPacket(FindAnsweringDevice(exchange), exchange.parameters, exchange.outgoing)) return true;
  return Here().Error("Failed to process outgoing bvll response");
}

// Null for an answer of the link or the network layer.
BACnetDBDevice* BACnetDataLinkIPv4::FindAnsweringDevice(const Exchange& exchange) const {
  if (auto* device = FindVirtualDeviceForInternalMessage(exchange.parameters, exchange.incoming)) return device;
  if (!exchange.outgoing.GetAPDU()) return nullptr;
  if (auto* device = FindVirtualDeviceAddressedByNpdu(exchange.incoming)) return device;
  // The default device answers only for the local network. An APDU for another network with no
  // matching virtual device gets null.
  return exchange.parameters.GetDestinationNetwork() == kLocalNetwork ? database_->GetDefaultDevice() : nullptr;
}

}  // namespace QVRBACnetStack
