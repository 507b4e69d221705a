#include "stack/apdu/FixedSizePdus.h"

#include "stack/encoding/Allocation.h"
#include "stack/encoding/EnumNames.h"
#include "stack/encoding/OctetCursor.h"
#include "stack/encoding/primitives/BACnetPrimitiveENUM.h"

namespace QVRBACnetStack {
namespace {

constexpr unsigned kServerBit = 0;
constexpr unsigned kNegativeBit = 1;

size_t WriteOctets(MutableOctets output, std::initializer_list<uint8_t> octets) {
  OctetWriter writer(output);
  writer.Write(octets);
  return writer.GetPosition();
}

}  // namespace

// Simple-ACK

constexpr BACnetPDU::Header BACnetSimpleACKPDU::kHeader{
    .length = 3,
    .reservedBits = 0x0F,
    .tooShort = "Buffer does not have enough bytes to decode a proper Simple Ack message",
    .reservedBitsSet = "Reserved bits set in Simple-ACK initial octet",
    .invalidObject = "Invalid simple ack pdu object",
    .wrongType = "Invalid pdu type",
};

void BACnetSimpleACKPDU::SetSimpleAck(ConfirmedService service, uint8_t invokeId) {
  service_ = service;
  invokeId_ = invokeId;
  valid_ = true;
}

size_t BACnetSimpleACKPDU::Decode(Octets input, BACnetStackErrorContainer& error) {
  Reset();
  if (!CheckHeader(input, kHeader)) return 0;
  const ConfirmedService service{input[2]};
  if (service > kLastConfirmedService) return Log().Error("Invalid confirmed service ack choice=[%u]", input[2]);
  SetSimpleAck(service, input[1]);
  return AcceptPadding(input, kHeader.length, error);
}

size_t BACnetSimpleACKPDU::Encode(MutableOctets output, BACnetStackErrorContainer& error) const {
  if (!CheckEncodable(output, kHeader, error)) return 0;
  return WriteOctets(output, {FirstOctet(), invokeId_, static_cast<uint8_t>(service_)});
}

std::unique_ptr<BACnetPDU> BACnetSimpleACKPDU::Clone() const {
  if (auto clone = TryMake<BACnetSimpleACKPDU>(*this)) return clone;
  return Log().Error("Out of memory when cloning BACnetSimpleACKPDU");
}

bool BACnetSimpleACKPDU::GetAttributes(RenderAttributes& attributes) const {
  attributes["originalInvokeId"] = std::to_string(invokeId_);
  attributes["serviceAckChoice"] = ServiceName(service_);
  return true;
}

// Segment-ACK

constexpr BACnetPDU::Header BACnetSegmentACKPDU::kHeader{
    .length = 4,
    .reservedBits = 0x0C,
    .tooShort = "Buffer does not have enough bytes to decode a proper Segment Ack message",
    .reservedBitsSet = "Reserved bit set in Segment-ACK initial octet",
    .invalidObject = "Invalid segmentAck pdu object",
    .noRoom = "Not enough bytes to encode a segment ack pdu",
    .wrongType = "Invalid pdu type",
    .emptyInput = "Invalid parameters",
};

BACnetSegmentACKPDU::BACnetSegmentACKPDU(bool negative, bool server, uint8_t invokeId, uint8_t sequenceNumber,
                                         uint8_t windowSize) {
  if (!SetSegmentAck(negative, server, invokeId, sequenceNumber, windowSize))
    Log().Error("Failed to set the segment ack");
}

bool BACnetSegmentACKPDU::SetSegmentAck(bool negative, bool server, uint8_t invokeId, uint8_t sequenceNumber,
                                        uint8_t windowSize) {
  valid_ = StoreWindowSize(windowSize, Log());
  if (!valid_) return Log().Error("Failed to set the actualWindowSize");
  negative_ = negative;
  server_ = server;
  invokeId_ = invokeId;
  sequenceNumber_ = sequenceNumber;
  return true;
}

bool BACnetSegmentACKPDU::SetActualWindowSize(uint8_t size) { return StoreWindowSize(size, Log()); }

// A refused size is the line of the setter that was handed it.
bool BACnetSegmentACKPDU::StoreWindowSize(uint8_t size, LogSite site) {
  if (!IsWindowSize(size)) return site.Error("Invalid actualWindowSize, must be from 1 - 127");
  windowSize_ = size;
  return true;
}

size_t BACnetSegmentACKPDU::Decode(Octets input, BACnetStackErrorContainer& error) {
  Reset();
  if (!CheckHeader(input, kHeader)) return 0;
  negative_ = TestBit(input[0], kNegativeBit);
  server_ = TestBit(input[0], kServerBit);
  invokeId_ = input[1];
  sequenceNumber_ = input[2];
  if (!SetActualWindowSize(input[3])) return Log().Error("Decoded invalid actual window size");
  return AcceptPadding(input, kHeader.length, error);
}

size_t BACnetSegmentACKPDU::Encode(MutableOctets output, BACnetStackErrorContainer& error) const {
  if (!CheckEncodable(output, kHeader, error)) return 0;
  return WriteOctets(
      output, {FirstOctet(negative_ << kNegativeBit | server_ << kServerBit), invokeId_, sequenceNumber_, windowSize_});
}

std::unique_ptr<BACnetPDU> BACnetSegmentACKPDU::Clone() const {
  auto clone = TryMake<BACnetSegmentACKPDU>();
  if (!clone) return Log().Error("Out of memory when cloning BACnetSegmentACKPDU");
  if (!clone->SetSegmentAck(negative_, server_, invokeId_, sequenceNumber_, windowSize_)) {
    return Log().Error("Failed to copy the values over to the new segmentAck");
  }
  // The setter makes any five fields valid; the clone of an empty object stays as invalid as it is.
  clone->valid_ = valid_;
  return clone;
}

bool BACnetSegmentACKPDU::GetAttributes(RenderAttributes& attributes) const {
  attributes["negativeAck"] = FlagText(negative_);
  attributes["server"] = FlagText(server_);
  attributes["originalInvokeId"] = std::to_string(invokeId_);
  attributes["sequenceNumber"] = std::to_string(sequenceNumber_);
  attributes["actualWindowSize"] = std::to_string(windowSize_);
  return true;
}

// Reject

constexpr BACnetPDU::Header BACnetRejectPDU::kHeader{
    .length = 3,
    .reservedBits = 0x0F,
    .tooShort = "Buffer does not have enough bytes to decode a proper Reject message",
    .reservedBitsSet = "Reserved bits set in Reject-PDU initial octet",
    .invalidObject = "Invalid reject pdu object",
    .wrongType = "Invalid pdu type",
};

BACnetRejectPDU::BACnetRejectPDU(RejectReason reason, uint8_t invokeId) : reason_(reason) {
  invokeId_ = invokeId;
  valid_ = true;
}

size_t BACnetRejectPDU::Decode(Octets input, BACnetStackErrorContainer& error) {
  Reset();
  if (!CheckHeader(input, kHeader)) return 0;
  *this = {RejectReason{input[2]}, input[1]};
  return AcceptPadding(input, kHeader.length, error);
}

size_t BACnetRejectPDU::Encode(MutableOctets output, BACnetStackErrorContainer& error) const {
  if (!CheckEncodable(output, kHeader, error)) return 0;
  return WriteOctets(output, {FirstOctet(), invokeId_, static_cast<uint8_t>(reason_)});
}

std::unique_ptr<BACnetPDU> BACnetRejectPDU::Clone() const {
  if (auto clone = TryMake<BACnetRejectPDU>(*this)) return clone;
  return Log().Error("Out of memory when cloning BACnetRejectPDU");
}

bool BACnetRejectPDU::GetAttributes(RenderAttributes& attributes) const {
  attributes["originalInvokeId"] = std::to_string(invokeId_);
  attributes["rejectReason"] = GetEnumerationName(static_cast<uint32_t>(reason_), NameMapOf(reason_));
  return true;
}

// Abort

constexpr BACnetPDU::Header BACnetAbortPDU::kHeader{
    .length = 3,
    .reservedBits = 0x0E,
    .tooShort = "Buffer does not have enough bytes to decode a proper Abort message",
    .reservedBitsSet = "Reserved bit set in Abort-PDU initial octet",
    .invalidObject = "Invalid abort pdu object",
};

BACnetAbortPDU::BACnetAbortPDU(AbortReason reason, bool server, uint8_t invokeId) : reason_(reason), server_(server) {
  invokeId_ = invokeId;
  valid_ = true;
}

size_t BACnetAbortPDU::Decode(Octets input, BACnetStackErrorContainer& error) {
  Reset();
  if (!CheckHeader(input, kHeader)) return 0;
  *this = {AbortReason{input[2]}, TestBit(input[0], kServerBit), input[1]};
  return AcceptPadding(input, kHeader.length, error);
}

size_t BACnetAbortPDU::Encode(MutableOctets output, BACnetStackErrorContainer& error) const {
  if (!CheckEncodable(output, kHeader, error)) return 0;
  return WriteOctets(output, {FirstOctet(server_ << kServerBit), invokeId_, static_cast<uint8_t>(reason_)});
}

std::unique_ptr<BACnetPDU> BACnetAbortPDU::Clone() const {
  if (auto clone = TryMake<BACnetAbortPDU>(*this)) return clone;
  return Log().Error("Out of memory when cloning BACnetAbortPDU");
}

bool BACnetAbortPDU::GetAttributes(RenderAttributes& attributes) const {
  attributes["originalInvokeId"] = std::to_string(invokeId_);
  attributes["abortReason"] = GetEnumerationName(static_cast<uint32_t>(reason_), NameMapOf(reason_));
  attributes["server"] = FlagText(server_);
  return true;
}

}  // namespace QVRBACnetStack
