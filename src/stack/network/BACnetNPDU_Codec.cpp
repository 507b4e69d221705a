/*
 * Translates an NPDU between its octets and the header and message held in the object. Decoding
 * and encoding walk the same order: version, control octet, destination, source, hop count, then
 * the network layer message. The control octet comes first because it decides which of the later
 * parts are present. The steps share one cursor and check the remaining length before they move
 * it, so the order of the calls is the wire format. A step that fails ends the whole run.
 */
#include "stack/encoding/Failure.h"
#include "stack/encoding/OctetCursor.h"
#include "stack/network/BACnetNPDU.h"
#include "stack/network/messages/FreeFormMessages.h"

namespace QVRBACnetStack {
namespace {

// The version octet and the control octet, the only two that an NPDU must have.
constexpr size_t kFixedHeaderLength = 2;
constexpr size_t kNetworkLength = 2;

// The reason is passed as an argument to "%s", so a percent sign in it is printed and not taken as
// a format. The Failed result can be returned from functions that yield a size as well as from
// those that yield a bool.
Failed Refuse(const FailureContext& context, ErrorCode code, const char* reason) {
  return Error(context, ErrorClass::communication, code, "%s", reason);
}

Failed Missing(const FailureContext& context, const char* reason) {
  return Refuse(context, ErrorCode::missingRequiredParameter, reason);
}

// Serves both directions: an input shorter than the fixed header, and an output with no room for
// the next field.
Failed Overflow(const FailureContext& context, const char* reason) {
  return Abort(context, AbortReason::bufferOverflow, "%s", reason);
}

// Decoding such a message consumes 0 octets, which for other types means failure. A
// Who-Is-Router-To-Network without a network number, for example, asks for all networks and is
// complete with no body.
constexpr bool MayHaveEmptyBody(NetworkMessageType type) {
  using enum NetworkMessageType;
  return type == whoIsRouterToNetwork || type == routerBusyToNetwork || type == routerAvailableToNetwork ||
         type == initializeRoutingTableAck || type == whatIsNetworkNumber;
}

}  // namespace

size_t BACnetNPDU::Decode(Octets input, BACnetStackErrorContainer& error) {
  Reset();
  if (input.empty()) return Refuse(error, ErrorCode::inconsistentParameters, "Invalid parameters ");
  OctetReader reader(input);
  if (!reader.Has(kFixedHeaderLength)) return Overflow(error, "Buffer does not have enough bytes to decode the NPDU");
  if (reader.ReadUInt8() != kVersion) return Abort(error, AbortReason::other, "Invalid BACnet version");
  header_.control = reader.ReadUInt8();
  if (!DecodeUsingControl(reader, error)) return Log().Error("Error occurred when decoding the rest of the NPDU");
  valid_ = true;
  // The count of octets consumed, which for an NPDU without a network layer message is the offset
  // of the APDU. Example: 01 20 FF FF 00 FF is version 1, a destination specifier, DNET 65535,
  // DLEN 0 and hop count 255, so the result is 6.
  return reader.GetPosition();
}

bool BACnetNPDU::DecodeUsingControl(OctetReader& reader, BACnetStackErrorContainer& error) {
  if (HasDestinationSpecifier() && !DecodeDestinationAddress(reader, error)) {
    return Log().Error("Error occurred when decoding the destination address");
  }
  if (HasSourceSpecifier() && !DecodeSourceAddress(reader, error)) {
    return Log().Error("Error occurred when decoding the source address");
  }
  // The hop count belongs to the destination but follows the source on the wire. Read any earlier,
  // it would take the first octet of the SNET.
  if (HasDestinationSpecifier()) {
    if (reader.IsAtEnd()) return Missing(error, "Unable to extract the hop count");
    header_.hopCount = reader.ReadUInt8();
  }
  if (IsNetworkLayerMessage() && !DecodeNetworkLayerMessage(reader, error)) {
    return Log().Error("Error occurred when decoding the network layer message");
  }
  return true;
}

bool BACnetNPDU::DecodeDestinationAddress(OctetReader& reader, BACnetStackErrorContainer& error) {
  if (!reader.Has(kNetworkLength)) return Missing(error, "Not enough bytes to decode the DNET");
  header_.destinationNetwork = reader.ReadUInt16();
  if (reader.IsAtEnd()) return Missing(error, "Not enough bytes to decode the DLEN");
  const uint8_t length = reader.ReadUInt8();
  // A DLEN of 0 passes, unlike an SLEN of 0: it means a broadcast on the destination network and
  // leaves no DADR to read.
  if (length > BACNET_NPDU_MAX_DLEN) return Refuse(error, ErrorCode::addressingError, "DLEN too large");
  if (header_.destinationNetwork == kLocalNetwork) {
    return Refuse(error, ErrorCode::valueOutOfRange, "DNET 0 is outside the range cl. 6.2.2.1 allows (1 to 65535)");
  }
  if (!reader.Has(length)) return Missing(error, "Not enough bytes to decode the DADR");
  return header_.destinationAddress.Assign(reader.Read(length));
}

bool BACnetNPDU::DecodeSourceAddress(OctetReader& reader, BACnetStackErrorContainer& error) {
  if (!reader.Has(kNetworkLength)) return Missing(error, "Not enough bytes to decode the SNET");
  header_.sourceNetwork = reader.ReadUInt16();
  if (reader.IsAtEnd()) return Missing(error, "Not enough bytes to decode the SLEN");
  const uint8_t length = reader.ReadUInt8();
  // Recorded before the checks below, so that a header refused for its SLEN still shows the length
  // that the frame carried.
  header_.carriedSourceLength = length;
  if (length > BACNET_NPDU_MAX_SLEN) return Refuse(error, ErrorCode::addressingError, "SLEN too large");
  if (length == 0) {
    return Refuse(error, ErrorCode::addressingError,
                  "SLEN is zero, which cl. 6.2.2 bit 3 defines as invalid when the source specifier is set");
  }
  // Stricter than the DNET check: 65535 is the global broadcast, which can be a destination but
  // not the network of a sender.
  if (!IsNetworkNumber(header_.sourceNetwork)) {
    return Error(error, ErrorClass::communication, ErrorCode::valueOutOfRange,
                 "SNET [%u] is outside the range cl. 6.2.2.1 allows (1 to 65534)", header_.sourceNetwork);
  }
  if (!reader.Has(length)) return Missing(error, "Not enough bytes to decode the SADR");
  return header_.sourceAddress.Assign(reader.Read(length));
}

bool BACnetNPDU::DecodeNetworkLayerMessage(OctetReader& reader, BACnetStackErrorContainer& error) {
  using FactoryStatus = BACnetNetworkLayerProtocolMessage::FactoryStatus;
  if (reader.IsAtEnd()) return Missing(error, "Invalid parameters");
  const uint8_t type = reader.ReadUInt8();
  // A network layer message carries no length of its own, so the body is whatever remains of the
  // input.
  const Octets body = reader.ReadRest();
  // The enum can hold a value that has no enumerator, so an unknown type survives here for the
  // log, the reject or the forwarded message.
  header_.messageType = NetworkMessageType{type};

  FactoryStatus status{};
  message_ = BACnetNetworkLayerProtocolMessage::Factory(header_.messageType, status);
  if (!message_) {
    Log().Error("Failed to create the network layer message of type=[%u], statusCode=[%u]", type,
                static_cast<unsigned>(status));
    // Only an unknown type goes on from here; another factory failure says nothing about whether
    // the type is supported.
    if (status != FactoryStatus::unknown) return Error(error, ErrorClass::communication, ErrorCode::other);
    if (HasDestinationSpecifier()) return KeepUnknownMessage(body, error);
    // The header has been read in full, so the NPDU counts as valid even though decoding reports
    // an error. The code unknownNetworkMessage sets this case apart from a malformed NPDU.
    valid_ = true;
    return Error(error, ErrorClass::communication, ErrorCode::unknownNetworkMessage);
  }

  // A result of 0 is ambiguous: it is accepted only if there was no body to consume and the type
  // allows that. An empty body of another type ends in the abort below.
  if (message_->Decode(body, error) != 0 || (body.empty() && MayHaveEmptyBody(header_.messageType))) return true;
  return Abort(error, AbortReason::other, "Error when decoding network layer message of type=[%u]", type);
}

// The message is on its way to another network, which may know its type. A step of decoding the message.
bool BACnetNPDU::KeepUnknownMessage(Octets body, BACnetStackErrorContainer& error) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetNPDU::DecodeNetworkLayerMessage">;
  const auto type = static_cast<unsigned>(header_.messageType);
  auto raw = TryMake<BACnetNetworkLayerRawMessage>(header_.messageType);
  if (!raw) {
    return Error({error, Here()}, ErrorClass::communication, ErrorCode::other,
                 "Not enough memory to keep an unknown network layer message of type=[%u]", type);
  }
  // Comparing with the exact size also accepts an empty body, since 0 equals 0, so no list of
  // types is needed here.
  if (raw->Decode(body, error) != body.size()) {
    return Here().Error("Failed to keep the body of an unknown network layer message of type=[%u]", type);
  }
  // Stored only once the body is complete; on the failures above message_ stays null.
  message_ = std::move(raw);
  return true;
}

// Returns the number of octets written. After a failure the output may already hold the first
// fields, so the caller must go by the result and not by the buffer.
size_t BACnetNPDU::Encode(MutableOctets output, BACnetStackErrorContainer& error) const {
  if (output.empty()) return Refuse(error, ErrorCode::inconsistentParameters, "Invalid parameters");
  OctetWriter writer(output);
  if (!writer.Has(kFixedHeaderLength)) return Overflow(error, "Not enough space to encode the minimum object");
  writer.WriteUInt8(kVersion);
  writer.WriteUInt8(header_.control);

  if (HasDestinationSpecifier() && !EncodeDestinationAddress(writer, error)) {
    return Log().Error("Unable to encode the destination address");
  }
  if (HasSourceSpecifier() && !EncodeSourceAddress(writer, error)) {
    return Log().Error("Unable to encode the source address");
  }
  if (HasDestinationSpecifier()) {
    if (!writer.Has(1)) return Overflow(error, "Not enough space to encode the hop count");
    writer.WriteUInt8(header_.hopCount);
  }
  // Returns a plain 0 because the step has already logged its failure under the name of Encode.
  if (IsNetworkLayerMessage() && message_ && !EncodeNetworkLayerMessage(writer, error)) return 0;
  return writer.GetPosition();
}

bool BACnetNPDU::EncodeDestinationAddress(OctetWriter& writer, BACnetStackErrorContainer& error) const {
  const Octets address = GetDestinationAddress();
  // This check must precede the next one, which would also catch a full buffer: no octet left is
  // refused as inconsistent parameters, while a single octet left is a buffer overflow.
  if (!writer.Has(1)) return Refuse(error, ErrorCode::inconsistentParameters, "Invalid parameters");
  if (!writer.Has(kNetworkLength)) return Overflow(error, "Not enough space to encode DNET");
  writer.WriteUInt16(header_.destinationNetwork);
  if (!writer.Has(1)) return Overflow(error, "Not enough space to encode DLEN");
  writer.WriteUInt8(static_cast<uint8_t>(address.size()));
  if (!writer.Has(address.size())) return Overflow(error, " Not enough space to encode DADR");
  writer.Write(address);
  return true;
}

bool BACnetNPDU::EncodeSourceAddress(OctetWriter& writer, BACnetStackErrorContainer& error) const {
  const Octets address = GetSourceAddress();
  if (!writer.Has(1)) return Refuse(error, ErrorCode::inconsistentParameters, "Invalid parameters");
  if (!writer.Has(kNetworkLength)) return Overflow(error, "Not enough space to encode SNET");
  writer.WriteUInt16(header_.sourceNetwork);
  // The same rule as in decoding: a source specifier with an SLEN of 0 is invalid, so it must not
  // be sent.
  if (address.empty()) return Refuse(error, ErrorCode::inconsistentParameters, "Invalid SLEN, SLEN must be > 0 ");
  if (!writer.Has(1)) return Overflow(error, "Not enough space to encode SLEN");
  writer.WriteUInt8(static_cast<uint8_t>(address.size()));
  if (!writer.Has(address.size())) return Overflow(error, "Not enough space to encode SADR");
  writer.Write(address);
  return true;
}

// A step of Encode, whose name its lines take.
bool BACnetNPDU::EncodeNetworkLayerMessage(OctetWriter& writer, BACnetStackErrorContainer& error) const {
  using Here = ReportsAs<"QVRBACnetStack::BACnetNPDU::Encode">;
  if (!writer.Has(1)) return Overflow({error, Here()}, "Not enough space to encode the network layer message type");
  writer.WriteUInt8(static_cast<uint8_t>(header_.messageType));
  // The message writes straight into the remaining space without moving our cursor, hence the
  // Advance below.
  const size_t length = message_->Encode(writer.GetRest(), error);
  // A length of 0 is a failure only together with a recorded error, as some messages have no body.
  // The caller must therefore pass in an error container that is not yet set.
  if (length == 0 && error.IsSet()) return Here().Error("Unable to encode the nework layer message");
  writer.Advance(length);
  return true;
}

}  // namespace QVRBACnetStack
