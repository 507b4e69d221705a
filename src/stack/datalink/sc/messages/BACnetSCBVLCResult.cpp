#include "stack/datalink/sc/messages/BACnetSCBVLCResult.h"

#include "stack/encoding/Allocation.h"
#include "stack/encoding/Failure.h"
#include "stack/encoding/OctetCursor.h"
#include "stack/encoding/text/Utf8.h"

namespace QVRBACnetStack {
namespace {

constexpr size_t kResultLength = 2;
constexpr size_t kErrorLength = 5;

}  // namespace

bool BACnetSCBVLCResult::SetNak(BvlcFunction resultFor, uint8_t errorHeaderMarker, ErrorClass errorClass,
                                ErrorCode errorCode, std::string_view errorDetails) {
  return TryAllocate(
      [&] { payload_ = {resultFor, kNak, errorHeaderMarker, errorClass, errorCode, std::string(errorDetails)}; });
}

bool BACnetSCBVLCResult::DecodePayload(OctetReader& reader, BACnetStackErrorContainer& error) {
  if (!reader.Has(kResultLength)) {
    return Log()
        .InClass(typeid(*this), "Decode")
        .Error("Not enough bytes to decode the Result for BVLC Function and Result Code");
  }
  payload_.resultFor = BvlcFunction{reader.ReadUInt8()};
  payload_.resultCode = reader.ReadUInt8();
  if (payload_.resultCode == kAck) {
    if (reader.IsAtEnd()) return true;
    return Error({error, Log().InClass(typeid(*this), "Decode")}, ErrorClass::communication, ErrorCode::unexpectedData,
                 "Result ACK followed by %zu extra octet(s)", reader.GetRest().size());
  }
  if (!IsNak()) return Log().InClass(typeid(*this), "Decode").Error("Invalid result code=[%u]", payload_.resultCode);

  if (!reader.Has(kErrorLength)) {
    return Log()
        .InClass(typeid(*this), "Decode")
        .Error("Received a NAK result, but there are not enough bytes to decode the error parameters");
  }
  payload_.errorHeaderMarker = reader.ReadUInt8();
  payload_.errorClass = static_cast<ErrorClass>(reader.ReadUInt16());
  payload_.errorCode = static_cast<ErrorCode>(reader.ReadUInt16());
  if (!TryAllocate([&] { payload_.errorDetails = SanitizeUtf8(AsText(reader.ReadRest())); })) {
    return Log().InClass(typeid(*this), "Decode").Error("Out of memory");
  }
  return true;
}

bool BACnetSCBVLCResult::EncodePayload(OctetWriter& writer) const {
  if (!writer.Has(kResultLength)) {
    return Log()
        .InClass(typeid(*this), "Encode")
        .Error("Not enough bytes to encode the Result for BVLC Function and Result Code");
  }
  writer.WriteUInt8(static_cast<uint8_t>(payload_.resultFor));
  writer.WriteUInt8(payload_.resultCode);
  if (!IsNak()) return true;

  if (!writer.Has(kErrorLength + payload_.errorDetails.size())) {
    return Log()
        .InClass(typeid(*this), "Encode")
        .Error("Encoding a NAK result, but there are not enough bytes to encode the error parameters");
  }
  writer.WriteUInt8(payload_.errorHeaderMarker);
  writer.WriteUInt16(static_cast<uint16_t>(payload_.errorClass));
  writer.WriteUInt16(static_cast<uint16_t>(payload_.errorCode));
  writer.Write(AsOctets(payload_.errorDetails));
  return true;
}

bool BACnetSCBVLCResult::GetAttributes(RenderAttributes& attributes) const {
  // A tree that memory cut short keeps what it has.
  const bool isWhole = TryAllocate([&] {
    attributes["resultForBVLCFunction"] = std::to_string(static_cast<unsigned>(payload_.resultFor));
    attributes["resultCode"] = OctetText(payload_.resultCode);
    attributes["errorHeaderMarker"] = OctetText(payload_.errorHeaderMarker);
    if (IsNak()) {
      attributes["errorClass"] = std::to_string(static_cast<unsigned>(payload_.errorClass));
      attributes["errorCode"] = std::to_string(static_cast<unsigned>(payload_.errorCode));
      // Copied before its entry is made, so that memory running out leaves no empty entry.
      if (!payload_.errorDetails.empty()) attributes["errorDetails"] = std::string(payload_.errorDetails);
    }
  });
  return BACnetSCBVLL::GetAttributes(attributes) || (!isWhole && !attributes.empty());
}

}  // namespace QVRBACnetStack
