/*
 * Judges received BVLC-SC messages and answers the refused ones with a BVLC-Result NAK. The checks
 * only look at a message and hand back a verdict or an SCRefusal; the receiver decides what to do
 * with it. For a decoded message, SendResultNak builds the NAK through MakeNak, addresses it and
 * gives it to the link. A frame that did not decode goes through ClassifyAndSendDecodeFailureNAK,
 * which works from the peeked header alone. That path drops broadcasts and responses itself,
 * whereas SendResultNak does not test for them, so its callers must do so first.
 */
#include "stack/datalink/sc/BACnetSCBVLLValidator.h"

#include <cstdio>

#include "stack/datalink/sc/BACnetDataLinkSC.h"
#include "stack/encoding/Allocation.h"
#include "stack/host/BACnetStackCallbacks.h"

namespace QVRBACnetStack::BACnetSCBVLLValidator {
namespace {

// On a connect message a Hello is judged by its form, whether or not it is marked Must Understand.
// On other messages it counts as one more unknown option, which is refused only when so marked.
// The marker travels with the refusal so that the NAK can point at the option to blame.
std::optional<SCRefusal> CheckDestinationOption(const BACnetSCHeaderOption& option, BvlcFunction function) {
  const uint8_t marker = option.GetHeaderMarker();
  if (option.IsHelloOption() && IsConnectFunction(function)) {
    if (option.IsWellFormedHello()) return std::nullopt;
    return SCRefusal{ErrorCode::headerEncodingError,
                     "Hello destination option must contain a one-octet capabilities field", marker};
  }
  if (!option.IsMustUnderstand()) return std::nullopt;
  return SCRefusal{ErrorCode::headerNotUnderstood,
                   option.IsHelloOption() ? "Hello destination option is not supported on this BVLC message"
                                          : "Unsupported destination option with Must Understand set",
                   marker};
}

// Secure Path, and the identity of the node that sent an NPDU on. Options of every type go up with their NPDU as its
// data attributes, but those are only compared from segment to segment: no other type is understood.
bool IsUnderstoodDataOption(const BACnetSCHeaderOption& option) {
  const uint8_t type = option.GetHeaderOptionType();
  return type == BACnetSCHeaderOption::kSecurePathType || type == BACnetSCHeaderOption::kIdentityType;
}

void RecordRefusedConnectRequest(BACnetDataLinkSC& link, std::string_view connectionString,
                                 const std::optional<SCNodeDescription>& peer, const SCRefusal& refusal,
                                 const LogSite& site = {}) {
  // The log entered below is for accepted connections, so a request that came in over a connection
  // this node initiated is left out.
  if (link.IsInitiatorConnection(connectionString)) return;
  // Running out of memory here costs only the log entry: nothing is returned, and the callers go
  // on to send their NAK.
  const bool isRecorded = TryAllocate([&] {
    link.GetHubConnector().GetFailedConnectionLog().RecordFailedAcceptedConnection(
        connectionString, peer, {ErrorClass::communication, refusal.code, refusal.details}, link.GetCallbacks().Now());
  });
  if (!isRecorded) site.Error("Out of memory recording a refused connection request");
}

}  // namespace

// An absent destination compares unequal, so a message without one is not a broadcast.
bool IsBroadcast(const BACnetSCBVLL& message) { return message.GetDestinationVirtualAddress() == kBroadcastVmac; }

bool IsBroadcastOrResponse(const BACnetSCBVLL& message) {
  return IsResponseFunction(message.GetFunction()) || IsBroadcast(message);
}

bool HasReservedControlFlags(const BACnetSCBVLL& message) {
  return AnyBitSet(message.GetControlFlags(), BvlcControl::kReservedMask);
}

bool CarriesForbiddenVirtualAddress(const BACnetSCBVLL& message) {
  return IsConnectionFunction(message.GetFunction()) &&
         (message.GetOriginatingVirtualAddress() || message.GetDestinationVirtualAddress());
}

bool HasDataOptionsNotAllowed(const BACnetSCBVLL& message) {
  return message.GetFunction() != BvlcFunction::encapsulatedNpdu && message.HasDataOptions();
}

// The options are judged one by one before the message as a whole, so a malformed Hello is
// reported as a header encoding error and not as a missing Hello. Messages other than connect
// messages are done after that loop.
std::optional<SCRefusal> CheckDestinationOptions(const BACnetSCBVLL& message, bool allowConnectRequestWithoutHello) {
  const BvlcFunction function = message.GetFunction();
  for (const BACnetSCHeaderOption& option : message.GetDestinationOptions()) {
    if (const auto refusal = CheckDestinationOption(option, function)) return refusal;
  }
  if (!IsConnectFunction(function)) return std::nullopt;

  // The allowance covers requests only. With it set, a Connect-Request without Hello passes, but a
  // Connect-Accept without one is still refused.
  const bool needsHello = function == BvlcFunction::connectAccept || !allowConnectRequestWithoutHello;
  // Presence is enough at this point, since the loop above has already refused a Hello that is not
  // well formed.
  if (needsHello && std::ranges::none_of(message.GetDestinationOptions(), &BACnetSCHeaderOption::IsHelloOption)) {
    return SCRefusal{ErrorCode::inconsistentParameters, "Connect messages require the Hello destination option"};
  }
  if (message.HasDataOptions()) {
    return SCRefusal{ErrorCode::parameterOutOfRange, "Connect messages shall not include data options"};
  }
  return std::nullopt;
}

std::optional<SCRefusal> CheckDataOptions(const BACnetSCBVLL& message) {
  for (const BACnetSCHeaderOption& option : message.GetDataOptions()) {
    if (!option.IsMustUnderstand() || IsUnderstoodDataOption(option)) continue;
    return SCRefusal{ErrorCode::headerNotUnderstood, "Unsupported data option with Must Understand set",
                     option.GetHeaderMarker()};
  }
  return std::nullopt;
}

// The order of the tests matters: the function must be known before asking whether it requires a
// payload, and a missing payload is reported ahead of whatever the decoder recorded.
SCRefusal ClassifyDecodeFailure(const BvlcHeader& header, size_t frameLength, const BACnetStackErrorContainer& error) {
  if (!IsKnownFunction(header.function)) return {ErrorCode::bvlcFunctionUnknown, "Unknown BVLC function"};
  // The frame ends where its header ends. With a header of 10 octets, a frame of 10 lacks its
  // payload, while one of 11 has some and falls through to the tests below.
  if (FunctionRequiresPayload(header.function) && header.length == frameLength) {
    return {ErrorCode::payloadExpected, "Required payload is missing"};
  }
  if (error.IsError(ErrorClass::communication, ErrorCode::parameterOutOfRange)) {
    return {ErrorCode::parameterOutOfRange, "A payload parameter is out of range"};
  }
  return {ErrorCode::messageIncomplete, "Message is truncated or malformed"};
}

std::optional<BACnetSCBVLCResult> MakeNak(BvlcFunction function, const SCRefusal& refusal) {
  std::optional<BACnetSCBVLCResult> nak(std::in_place);
  // A failure to fill in the NAK gives nothing, which both SendResultNak overloads report as
  // memory having run out.
  if (!nak->SetNak(function, refusal.headerMarker, ErrorClass::communication, refusal.code, refusal.details)) {
    return std::nullopt;
  }
  return nak;
}

bool AddressNak(BACnetSCBVLCResult& nak, const std::optional<BACnetSCVmac>& originator) {
  // Without an originator, or with the broadcast address as originator, the NAK keeps no
  // destination and still counts as addressed; a NAK must not go out to everyone. The setter runs
  // only for a real unicast originator.
  return !originator || originator == kBroadcastVmac || nak.SetDestinationVirtualAddress(*originator);
}

bool SendResultNak(BACnetDataLinkSC& link, const BACnetSCBVLL& refused, const SCRefusal& refusal,
                   std::string_view connectionString, const std::optional<NakNoMemory>& noMemory) {
  // Recorded before the NAK is built, so the entry is made even if the NAK cannot be created,
  // addressed or sent.
  if (const auto* request = refused.As<BACnetSCConnectRequest>()) {
    RecordRefusedConnectRequest(link, connectionString, request->GetNode(), refusal);
  }
  std::optional<BACnetSCBVLCResult> nak = MakeNak(refused.GetFunction(), refusal);
  if (!nak && noMemory) return noMemory->site.Error("%s", noMemory->text);
  if (!nak) return Log().Error("Out of memory when creating BVLCResult NAK");
  if (!AddressNak(*nak, refused.GetOriginatingVirtualAddress())) return false;
  SetReplyOriginatingAddress(link, refused, *nak);
  // The NAK reuses the message id of the refused message, by which the peer matches the two.
  return link.SendControlMessage(*nak, refused.GetMessageId(), connectionString);
}

bool SendResultNak(BACnetDataLinkSC& link, const BvlcHeader& refused, const SCRefusal& refusal,
                   std::string_view connectionString) {
  std::optional<BACnetSCBVLCResult> nak = MakeNak(refused.function, refusal);
  if (!nak) return Log().Error("Out of memory when creating BVLCResult NAK");
  if (!AddressNak(*nak, refused.originatingVmac)) return false;
  return link.SendControlMessage(*nak, refused.messageId, connectionString);
}

bool ClassifyAndSendDecodeFailureNAK(BACnetDataLinkSC& link, Octets frame, std::string_view connectionString,
                                     const BACnetStackErrorContainer& error) {
  const auto header = PeekHeader(frame);
  // Without a header there is no message id to answer with. The result is still true, because the
  // frame needs no further handling.
  if (!header) {
    Log().Notice("Discarding BVLC with missing message id (buffer too short)");
    return true;
  }
  if (header->IsBroadcast()) {
    Log().Notice("Discarding malformed broadcast BVLC silently (no NAK per AB.3.1.5)");
    return true;
  }
  if (IsResponseFunction(header->function)) {
    Log().Notice("Discarding malformed response BVLC silently (no NAK per AB.2). function=[%u]",
                 static_cast<unsigned>(header->function));
    return true;
  }

  // Reached only by frames that may be answered, so neither a broadcast nor a response is
  // classified, recorded or refused.
  const SCRefusal refusal = ClassifyDecodeFailure(*header, frame.size(), error);
  // The request did not decode, so there is no node description to log. The entry has to be made
  // here because the overload called below makes none.
  if (header->function == BvlcFunction::connectRequest) {
    RecordRefusedConnectRequest(link, connectionString, std::nullopt, refusal);
  }
  return SendResultNak(link, *header, refusal, connectionString);
}

bool Discard(const char* notice, const LogSite& site) {
  // The notice is passed as an argument and not as the format, so a percent sign in it is printed
  // as it stands.
  site.Notice("%s", notice);
  return true;
}

LogText DescribeNak(const BACnetSCBVLCResult& nak) {
  LogText fields;
  // The details are text from the peer and are escaped before they reach the log. Output longer
  // than the buffer is cut off but still terminated, and the escaped temporary lives until the
  // call has finished.
  std::snprintf(
      fields.text, sizeof fields.text,
      "function=[%s] messageId=[%u] errorHeaderMarker=[0x%02X] errorClass=[%u] errorCode=[%u] errorDetails=[%s]",
      GetBvlcFunctionName(nak.GetResultForFunction()), nak.GetMessageId(), nak.GetErrorHeaderMarker(),
      static_cast<unsigned>(nak.GetErrorClass()), static_cast<unsigned>(nak.GetErrorCode()),
      EscapeForLog(nak.GetErrorDetails()).c_str());
  return fields;
}

// The fallback text is used only when the NAK carries no details. It must not be null, since a
// string_view is then built from it.
SCConnectionError ErrorOfNak(const BACnetSCBVLCResult& nak, const char* detailsIfNone) {
  const std::string& details = nak.GetErrorDetails();
  return SCConnectionError::Of(nak.GetErrorClass(), nak.GetErrorCode(),
                               details.empty() ? std::string_view(detailsIfNone) : std::string_view(details));
}

void SetReplyOriginatingAddress(const BACnetDataLinkSC& link, const BACnetSCBVLL& received, BACnetSCBVLL& reply) {
  // A received message with no destination, or with the broadcast address, leaves the reply's
  // origin as it was.
  if (received.GetDestinationVirtualAddress() == link.GetVmac()) reply.SetOriginatingVirtualAddress(link.GetVmac());
}

bool StripRelayedDataOptions(BACnetSCBVLL& message, const BACnetNPDU& npdu, uint8_t peerHelloCapabilities) {
  constexpr unsigned kRelaysIdentityBit = 0;
  // Either sign is enough: an originating address on the BVLC message, or a source specifier in
  // the NPDU. A message with neither comes from the peer itself and keeps its identity options.
  const bool wasPassedOn = message.GetOriginatingVirtualAddress() || npdu.HasSourceSpecifier();
  // Hello capabilities of 0x01 have bit 0 set, so the options stay; with 0x02 the bit is clear and
  // they are removed. Options of other types are not touched.
  if (!wasPassedOn || TestBit(peerHelloCapabilities, kRelaysIdentityBit)) return false;
  return message.RemoveDataOptionsOfType(BACnetSCHeaderOption::kIdentityType) != 0;
}

}  // namespace QVRBACnetStack::BACnetSCBVLLValidator
