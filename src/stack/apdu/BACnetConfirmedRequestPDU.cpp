#include "stack/apdu/BACnetConfirmedRequestPDU.h"

#include <algorithm>
#include <bit>
#include <optional>
#include <vector>

#include "stack/encoding/Failure.h"
#include "stack/encoding/OctetCursor.h"

namespace QVRBACnetStack {
namespace {

constexpr unsigned kSegmentedResponseAcceptedBit = 1;
constexpr unsigned kSecondOctetReservedBit = 7;
constexpr unsigned kMaxSegmentsShift = 4;
constexpr uint8_t kMaxApduMask = 0x0F;

// Clauses 20.1.2.4 and 20.1.2.5. Segment codes 1 to 6 stand for that power of two.
constexpr uint16_t kMaxApduLengths[] = {50, 128, 206, 480, 1024, 1476};
constexpr uint8_t kSegmentsUnspecified = 0;
constexpr uint8_t kMoreThan64Segments = 7;

}  // namespace

constexpr BACnetPDU::Header BACnetConfirmedRequestPDU::kHeader{
    .length = kUnsegmentedHeaderLength,
    .reservedBits = 0x01,
    .tooShort = "Not enough bytes to decode a confirmed request pdu",
    .reservedBitsSet = "Reserved bit set in Confirmed-Request initial octet",
    .invalidObject = "Invalid confirmedRequest pdu object",
    .noRoom = "Not enough bytes to encode a confirmed request pdu",
};

uint16_t BACnetConfirmedRequestPDU::MaxApduLengthEnumToValue(uint8_t code) {
  if (code > kLargestMaxApduCode) return Log().Error("Invalid apdu length");
  return kMaxApduLengths[code];
}

uint8_t BACnetConfirmedRequestPDU::MaxApduLengthValueToEnum(uint32_t octets) {
  const auto fitting = std::ranges::count_if(kMaxApduLengths, [&](uint16_t length) { return length <= octets; });
  return fitting == 0 ? kNoMaxApduCode : static_cast<uint8_t>(fitting - 1);
}

uint8_t BACnetConfirmedRequestPDU::MaxSegmentsAcceptedEnumToValue(uint8_t code) {
  if (code > kMoreThan64Segments) return Log().Error("Invalid max segments accepted");
  return code == kSegmentsUnspecified || code == kMoreThan64Segments ? UINT8_MAX : 1 << code;
}

uint8_t BACnetConfirmedRequestPDU::MaxSegmentsAcceptedValueToEnum(uint32_t segments) {
  if (segments > 64) return kMoreThan64Segments;
  return segments == 0 ? kSegmentsUnspecified : static_cast<uint8_t>(std::bit_width(segments) - 1);
}

BACnetConfirmedRequestPDU& BACnetConfirmedRequestPDU::operator=(const BACnetConfirmedRequestPDU& other) {
  if (this == &other) return *this;
  accepted_ = other.accepted_;
  pending_ = other.pending_;
  serviceChoiceDecoded_ = other.serviceChoiceDecoded_;
  CopyFrom(other, "Failed to set the service request");
  return *this;
}

std::unique_ptr<BACnetPDU> BACnetConfirmedRequestPDU::Clone() const {
  auto clone = TryMake<BACnetConfirmedRequestPDU>(*this);
  if (!clone) return Log().Error("Out of memory when cloning BACnetConfirmedRequestPDU");
  if (valid_ && !clone->valid_) return nullptr;
  return clone;
}

void BACnetConfirmedRequestPDU::Reset() {
  BACnetSegmentablePDU::operator=(BACnetConfirmedRequestPDU());
  accepted_ = {};
  pending_.Clear();
  serviceChoiceDecoded_ = false;
}

// Filling

bool BACnetConfirmedRequestPDU::SetMaxApduLengthAccepted(uint8_t code) {
  if (code > kLargestMaxApduCode) return false;
  accepted_.maxApduCode = code;
  return true;
}

bool BACnetConfirmedRequestPDU::SetConfirmedRequestAndTakeControl(
    uint8_t maxApduCode, uint8_t invokeId, std::unique_ptr<BACnetConfirmedServiceRequest>&& request) {
  valid_ = false;
  if (!request) return Log().Error("serviceRequest does not exist");
  if (!SetMaxApduLengthAccepted(maxApduCode)) return Log().Error("Failed to set the max apdu length accepted");
  invokeId_ = invokeId;
  if (!SetServiceRequestAndTakeControl(std::move(request))) return Log().Error("Failed to set the service request");
  // Also when it was handed the request that it holds, which leaves the body as it was.
  valid_ = true;
  return true;
}

bool BACnetConfirmedRequestPDU::SetServiceRequestAndTakeControl(
    std::unique_ptr<BACnetConfirmedServiceRequest>&& request) {
  if (ReleaseIfHeld(request, body_.get())) return true;
  valid_ = false;
  if (!request) return Log().Error("serviceRequest does not exist");
  if (!request->IsValid()) return Log().Error("Service request is not valid");
  const ConfirmedService service = request->GetServiceChoice();
  SetBody(service, std::move(request));
  return true;
}

bool BACnetConfirmedRequestPDU::SetServiceRequest(const BACnetConfirmedServiceRequest& request) {
  valid_ = false;
  if (!request.IsValid()) return Log().Error("Service request is not valid");
  auto clone = CloneIfValid(request);
  if (!clone) return Log().Error("Invalid confirmed service choice");
  return SetServiceRequestAndTakeControl(std::move(clone));
}

// Decoding

size_t BACnetConfirmedRequestPDU::Decode(Octets input, BACnetStackErrorContainer& error) {
  return DecodeHeaderAndServiceRequest(input, nullptr, error);
}

size_t BACnetConfirmedRequestPDU::DecodeUsingSupportedServices(Octets input, const SupportedServices& services,
                                                               BACnetStackErrorContainer& error) {
  return DecodeHeaderAndServiceRequest(input, &services, error);
}

size_t BACnetConfirmedRequestPDU::DecodeHeaderAndServiceRequest(Octets input, const SupportedServices* services,
                                                                BACnetStackErrorContainer& error) {
  const ReportingScope scope;
  valid_ = false;
  serviceChoiceDecoded_ = false;
  if (input.size() >= kHeader.length) Reset();
  OctetReader reader(input);
  if (!CheckHeader(input, kHeader) || !DecodeFixedHeader(reader)) return 0;
  if (DecodeAfterInvokeId(reader, services, error)) return input.size();
  DeriveDecodeFailureAnswer(error);
  return 0;
}

bool BACnetConfirmedRequestPDU::DecodeFixedHeader(OctetReader& reader) {
  const uint8_t flags = reader.ReadUInt8();
  ReadSegmentFlags(flags);
  accepted_.segmentedResponse = TestBit(flags, kSegmentedResponseAcceptedBit);

  const uint8_t codes = reader.ReadUInt8();
  if (TestBit(codes, kSecondOctetReservedBit)) return Log().Error("Reserved bit set in Confirmed-Request second octet");
  accepted_.maxSegmentsCode = codes >> kMaxSegmentsShift;
  if (!SetMaxApduLengthAccepted(codes & kMaxApduMask)) {
    return Log().Error("Reserved max-apdu-length-accepted code in Confirmed-Request");
  }
  invokeId_ = reader.ReadUInt8();
  return true;
}

bool BACnetConfirmedRequestPDU::DecodeAfterInvokeId(OctetReader& reader, const SupportedServices* services,
                                                    BACnetStackErrorContainer& error) {
  if (!ReadSegmentFields(reader, "Confirmed-Request", error)) return false;
  const uint8_t choice = reader.ReadUInt8();
  if (ConfirmedService{choice} > kLastConfirmedService) {
    return Reject(error, RejectReason::unrecognizedService, "Unrecognized service=[%u]", choice);
  }
  service_ = ConfirmedService{choice};
  serviceChoiceDecoded_ = true;
  if (services && !services->IsConfirmedServiceSupported(service_)) {
    return Reject(error, RejectReason::unrecognizedService, "Services is not supported service=[%u]", choice);
  }
  return IsSegmented() ? KeepSegmentPayload(reader.GetRest()) : DecodeServiceRequest(reader.GetRest(), error);
}

bool BACnetConfirmedRequestPDU::DecodeServiceRequest(Octets input, BACnetStackErrorContainer& error) {
  const auto choice = static_cast<unsigned>(service_);
  std::unique_ptr<BACnetConfirmedServiceRequest> request;
  size_t length = 0;
  if (service_ != ConfirmedService::getAlarmSummary) {
    bool unsupported = false;
    request = BACnetConfirmedServiceRequest::BACnetConfirmedRequestFactory(service_, &unsupported);
    if (unsupported) return Reject(error, RejectReason::unrecognizedService, "Unrecognized service=[%u]", choice);
    if (!request) {
      return Abort(error, AbortReason::outOfResources,
                   "Out of memory when creating the service request for service=[%u]", choice);
    }
    length = request->Decode(input, error);
    if (length == 0 && !request->IsValid()) return Log().Error("Unable to decode the BACnet Confirmed Service Request");
  }
  AcceptPadding(input, length, error);
  if (valid_) body_ = std::move(request);
  return valid_;
}

// A value that cannot be held is an Error only to WriteProperty; every other service rejects the request.
void BACnetConfirmedRequestPDU::DeriveDecodeFailureAnswer(BACnetStackErrorContainer& error) {
  if (!error.IsSet()) return;
  const bool badValue =
      error.GetKind() == OutcomeKind::error && (error.GetErrorCode() == ErrorCode::valueOutOfRange ||
                                                error.GetErrorCode() == ErrorCode::characterSetNotSupported);
  if (badValue && service_ == ConfirmedService::writeProperty) {
    pending_.SetError(error.GetErrorClass(), error.GetErrorCode());
    return;
  }
  if (badValue) error.SetReject(RejectReason::parameterOutOfRange);
  if (error.GetKind() == OutcomeKind::reject) pending_.SetReject(error.GetRejectReason());
}

std::unique_ptr<BACnetConfirmedServiceRequest>
BACnetConfirmedRequestPDU::GetServiceRequestFromMemoryBufferAndTakeControl() {
  pending_.Clear();
  const auto choice = static_cast<unsigned>(service_);
  if (service_ == ConfirmedService::getAlarmSummary) {
    return Log().Error("getAlarmSummary has no service-request payload to reassemble from a memory buffer");
  }
  if (service_ > kLastConfirmedService) {
    return Reject(pending_, RejectReason::unrecognizedService,
                  "Unrecognized service=[%u] - no service request to reassemble from a memory buffer", choice);
  }
  bool unsupported = false;
  auto request = BACnetConfirmedServiceRequest::BACnetConfirmedRequestFactory(service_, &unsupported);
  if (unsupported) {
    return Reject(pending_, RejectReason::unrecognizedService,
                  "Service=[%u] is not supported by this build - no service request to reassemble", choice);
  }
  if (!request) return Log().Error("Out of memory when creating the service request");

  BACnetStackErrorContainer error;
  const size_t length = request->Decode(octets_.GetOctets(), error);
  if (length == 0 && !request->IsValid()) {
    DeriveDecodeFailureAnswer(error);
    return Log().Error("Failed to decode the serviceRequest from the memory buffer");
  }
  if (!IsPadding(octets_.GetOctets().subspan(length))) {
    return Reject(pending_, RejectReason::invalidTag,
                  "The reassembled serviceRequest is followed by octets it does not consume");
  }
  return request;
}

bool BACnetConfirmedRequestPDU::AcceptReassembledParameterlessRequest() {
  pending_.Clear();
  if (service_ != ConfirmedService::getAlarmSummary) return false;
  if (!IsPadding(octets_.GetOctets())) {
    return Reject(pending_, RejectReason::invalidTag, "Invalid Tag found in a reassembled getAlarmSummary");
  }
  SetBody(service_, nullptr);
  return true;
}

// Encoding

size_t BACnetConfirmedRequestPDU::Encode(MutableOctets output, BACnetStackErrorContainer& error) const {
  if (output.empty()) return Log().Error("Invalid parameters");
  if (!valid_) return Log().Error("%s", kHeader.invalidObject);
  OctetWriter writer(output);
  if (!writer.Has(GetHeaderLength())) return Abort(error, AbortReason::other, "%s", kHeader.noRoom);
  writer.WriteUInt8(FirstOctet(GetSegmentFlags() | accepted_.segmentedResponse << kSegmentedResponseAcceptedBit));
  writer.WriteUInt8(accepted_.maxSegmentsCode << kMaxSegmentsShift | accepted_.maxApduCode);
  writer.WriteUInt8(invokeId_);
  WriteSegmentFieldsAndService(writer);

  if (HasApduMemoryBuffer()) {
    if (!writer.Has(octets_.GetLength())) {
      return Abort(error, AbortReason::segmentationNotSupported,
                   "Not enough space to copy the memory-buffer-encoded service request, memoryBufferLength=[%zu], "
                   "maxBufferLength-bufferOffset=[%zu]",
                   octets_.GetLength(), writer.GetRest().size());
    }
    writer.Write(octets_.GetOctets());
  } else if (body_) {
    const size_t length = body_->Encode(writer.GetRest(), error);
    if (length == 0 && error.IsSet()) return Log().Error("Error occurred while encoding the BACnetConfirmedRequest");
    writer.Advance(length);
  } else if (service_ != ConfirmedService::getAlarmSummary) {
    return Abort(error, AbortReason::other, "ServiceRequest does not exist");
  }
  return writer.GetPosition();
}

bool BACnetConfirmedRequestPDU::EncodeServiceRequestInMemoryBuffer() {
  if (HasApduMemoryBuffer()) return true;
  if (!body_) return Log().Error("ServiceRequest is NULL, cannot encode into memory buffer");
  if (!EncodeBody()) return Log().Error("Failed to insert encoded serviceRequest");
  return true;
}

bool BACnetConfirmedRequestPDU::SetConfirmedRequestAsSegment(const BACnetConfirmedRequestPDU& whole, Octets payload,
                                                             SegmentPosition position) {
  accepted_ = whole.accepted_;
  return SetAsSegment(whole.service_, whole.invokeId_, payload, position);
}

// A trial that memory runs out for calls the request not too long: its sending meets the shortage itself.
bool BACnetConfirmedRequestPDU::IsTooLongEvenWhenSegmented(size_t maxApduLength, size_t maxSegments) const {
  if (!valid_) return false;
  const std::optional<bool> fits = FitsInto(maxApduLength);
  if (!fits) return Log().Error("Out of memory");
  if (*fits || maxSegments == 0) return false;
  constexpr size_t kSegmentHeaderLength = kUnsegmentedHeaderLength + kSegmentFieldsLength;
  if (maxApduLength <= kSegmentHeaderLength) return true;
  const std::optional<bool> fitsInSegments =
      FitsInto((maxApduLength - kSegmentHeaderLength) * maxSegments + kUnsegmentedHeaderLength);
  if (!fitsInSegments) return Log().Error("Out of memory");
  return !*fitsInSegments;
}

std::optional<bool> BACnetConfirmedRequestPDU::FitsInto(size_t capacity) const {
  std::vector<uint8_t> scratch;
  if (!TryAllocate([&] { scratch.resize(std::min(capacity, kMaxBufferLength)); })) return std::nullopt;
  // A request that does not fit is the answer, not an error; its sending writes what goes wrong.
  const UnwrittenLogLines trial;
  BACnetStackErrorContainer error;
  return Encode(scratch, error) != 0 || !error.IsSet();
}

bool BACnetConfirmedRequestPDU::GetAttributes(RenderAttributes& attributes) const {
  static constexpr const char* kSegmentCounts[] = {"unspecified", "2", "4", "8", "16", "32", "64", "greaterThan64"};
  const uint8_t code = accepted_.maxSegmentsCode;
  attributes["invokeId"] = std::to_string(invokeId_);
  attributes["segmentedResponseAccepted"] = FlagText(accepted_.segmentedResponse);
  attributes["maxSegmentsAccepted"] = kSegmentCounts[code > kMoreThan64Segments ? kSegmentsUnspecified : code];
  attributes["maxApduLengthAccepted"] = std::to_string(MaxApduLengthEnumToValue(accepted_.maxApduCode));
  return BACnetSegmentablePDU::GetAttributes(attributes);
}

}  // namespace QVRBACnetStack
