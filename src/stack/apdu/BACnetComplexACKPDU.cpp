#include "stack/apdu/BACnetComplexACKPDU.h"

#include <array>

#include "stack/encoding/Failure.h"
#include "stack/encoding/OctetCursor.h"
#include "stack/services/properties/BACnetReadPropertyACK.h"

namespace QVRBACnetStack {
namespace {

// A peer's answer is taken as it is, even with a date or time out of range.
size_t DecodeLeniently(BACnetConfirmedServiceACK& ack, Octets input, BACnetStackErrorContainer& error) {
  const LenientDateTimeGuard lenient(error);
  return ack.Decode(input, error);
}

// Moves the ACK's encoded value into `octets`, behind the fields that precede it. A failure leaves the ACK whole.
bool AdoptEncodedValue(BACnetReadPropertyACK& ack, BACnetStackMemoryBuffer& octets, const LogSite& site = {}) {
  std::array<uint8_t, BACnetReadPropertyACK::kMaxPrologueLength> prologue;
  BACnetStackErrorContainer error;
  const size_t length = ack.EncodeFixedPrologue(prologue, error);
  if (length == 0) {
    return site.Error(
        "Failed to encode the ReadPropertyACK's fixed prologue - falling back to the generic encode path");
  }
  if (!octets.AdoptAndPrepend(Octets(prologue).first(length), ack.GetPropertyValue()->GetEncodedBuffer())) {
    return site.Error(
        "Failed to adopt the ReadPropertyACK's property value buffer - falling back to the generic encode path");
  }
  return true;
}

}  // namespace

constexpr BACnetPDU::Header BACnetComplexACKPDU::kHeader{
    .length = kUnsegmentedHeaderLength,
    .reservedBits = 0x03,
    .tooShort = "Not enough bytes to decode a complex ack pdu",
    .reservedBitsSet = "Reserved bits set in Complex-ACK initial octet",
    .invalidObject = "Invalid complexAck pdu object",
    .noRoom = "Not enough bytes to encode a complex ack pdu",
    .noRoomReason = AbortReason::other,
    .roomBeforeValidity = true,
};

BACnetComplexACKPDU::BACnetComplexACKPDU(uint8_t invokeId, const BACnetConfirmedServiceACK& ack)
    : BACnetComplexACKPDU(invokeId, ack, false, {.proposedWindowSize = 0}) {}

BACnetComplexACKPDU::BACnetComplexACKPDU(uint8_t invokeId, const BACnetConfirmedServiceACK& ack, bool segmented,
                                         SegmentPosition position) {
  invokeId_ = invokeId;
  SetSegmented(segmented);
  SetSequenceNumberAndMoreFollows(position.sequenceNumber, position.moreFollows);
  if (!SetProposedWindowSize(position.proposedWindowSize)) {
    Log().Error("Failed to set the proposed window size");
  } else if (!SetServiceAck(ack)) {
    Log().Error("Failed to set the service ack");
  } else {
    return;
  }
  Log().Error("Failed to set the complex ack");
}

bool BACnetComplexACKPDU::SetServiceAck(const BACnetConfirmedServiceACK& ack) {
  valid_ = false;
  if (!ack.IsValid()) return Log().Error("Service ack is invalid");
  auto clone = CloneIfValid(ack);
  if (!clone) return Log().Error("Invalid confirmed service ack choice");
  return SetServiceAckAndTakeControl(std::move(clone));
}

bool BACnetComplexACKPDU::SetServiceAckAndTakeControl(std::unique_ptr<BACnetConfirmedServiceACK> ack) {
  if (!ack) return Log().Error("serviceAck does not exist");
  if (ReleaseIfHeld(ack, body_.get())) return true;
  valid_ = false;
  if (!ack->IsValid()) return Log().Error("Service ack is invalid");
  const ConfirmedService service = ack->GetServiceChoice();
  SetBody(service, std::move(ack));
  return true;
}

bool BACnetComplexACKPDU::EncodeServiceAckInMemoryBuffer() {
  if (HasApduMemoryBuffer()) return true;
  if (!body_) return Log().Error("ServiceAck is NULL, cannot encode into memory buffer");
  if (!EncodeBody()) return Log().Error("Failed to insert encoded serviceAck");
  return true;
}

bool BACnetComplexACKPDU::AppendEncodedServiceAckToMemoryBuffer(const BACnetConfirmedServiceACK& ack) {
  service_ = ack.GetServiceChoice();
  if (!octets_.Insert(ack)) return Log().Error("Failed to append encoded serviceAck to memory buffer");
  body_.reset();
  valid_ = true;
  return true;
}

void BACnetComplexACKPDU::ForgetIfHeld(const BACnetConfirmedServiceACK& ack) {
  if (body_.get() == &ack) static_cast<void>(body_.release());
}

bool BACnetComplexACKPDU::InsertEncodedServiceAndCleanUpMemory(std::unique_ptr<BACnetConfirmedServiceACK> ack) {
  if (!ack) return Log().Error("ServiceAck does not exist");
  ForgetIfHeld(*ack);
  SetBody(ack->GetServiceChoice(), nullptr);
  valid_ = octets_.Insert(*ack);
  if (!valid_) return Log().Error("Failed to insert encoded serviceAck");
  return true;
}

bool BACnetComplexACKPDU::InsertReadPropertyACKAndCleanUpMemory(std::unique_ptr<BACnetReadPropertyACK> ack) {
  if (!ack) return Log().Error("ack does not exist");
  ForgetIfHeld(*ack);
  SetBody(ack->GetServiceChoice(), nullptr);
  const BACnetAbstractSyntaxType* value = ack->GetPropertyValue();
  const bool isEncoded = value && value->IsValid() && !value->GetEncodedBuffer().IsEmpty();
  if (!isEncoded || !AdoptEncodedValue(*ack, octets_)) return InsertEncodedServiceAndCleanUpMemory(std::move(ack));

  std::array<uint8_t, 1> closingTag;
  valid_ = BACnetTag::Closing(BACnetReadPropertyACK::kValueTag).Encode(closingTag) != 0 && octets_.Insert(closingTag);
  if (!valid_) return Log().Error("Failed to append the ReadPropertyACK's property-value closing tag");
  return true;
}

std::unique_ptr<BACnetConfirmedServiceACK> BACnetComplexACKPDU::GetServiceAckFromMemoryBufferAndTakeControl() const {
  auto ack = BACnetConfirmedServiceACK::BACnetConfirmedServiceACKFactory(service_);
  if (!ack) return Log().Error("Out of memory when creating the service ack");
  BACnetStackErrorContainer error;
  const size_t length = DecodeLeniently(*ack, octets_.GetOctets(), error);
  if (length == 0 && !ack->IsValid()) return Log().Error("Failed to decode the serviceAck from the memory buffer");
  if (!IsPadding(octets_.GetOctets().subspan(length))) {
    return Log().Error("The reassembled serviceAck is followed by octets it does not consume");
  }
  return ack;
}

bool BACnetComplexACKPDU::SetComplexAckAsSegment(uint8_t invokeId, ConfirmedService service, Octets payload,
                                                 SegmentPosition position) {
  valid_ = false;
  if (service > kLastConfirmedService)
    return Log().Error("Invalid service ack choice=[%u]", static_cast<unsigned>(service));
  return SetAsSegment(service, invokeId, payload, position);
}

size_t BACnetComplexACKPDU::Decode(Octets input, BACnetStackErrorContainer& error) {
  Reset();
  if (!CheckHeader(input, kHeader)) return 0;
  OctetReader reader(input);
  ReadSegmentFlags(reader.ReadUInt8());
  invokeId_ = reader.ReadUInt8();
  if (!ReadSegmentFields(reader, "Complex-ACK", error)) return 0;
  const uint8_t choice = reader.ReadUInt8();
  if (ConfirmedService{choice} > kLastConfirmedService)
    return Log().Error("Invalid confirmed service ack choice=[%u]", choice);
  service_ = ConfirmedService{choice};
  if (IsSegmented()) return KeepSegmentPayload(reader.GetRest()) ? input.size() : 0;

  auto ack = BACnetConfirmedServiceACK::BACnetConfirmedServiceACKFactory(service_);
  if (!ack) return Log().Error("Invalid confirmed service ack choice");
  const size_t length = DecodeLeniently(*ack, reader.GetRest(), error);
  if (length == 0 && !ack->IsValid()) return Log().Error("Unable to decode the BACnet Confirmed Service Ack");
  if (AcceptPadding(input, reader.GetPosition() + length, error) == 0) return 0;
  body_ = std::move(ack);
  return input.size();
}

size_t BACnetComplexACKPDU::Encode(MutableOctets output, BACnetStackErrorContainer& error) const {
  Header header = kHeader;
  header.length = GetHeaderLength();
  if (!CheckEncodable(output, header, error)) return 0;
  OctetWriter writer(output);
  writer.WriteUInt8(FirstOctet(GetSegmentFlags()));
  writer.WriteUInt8(invokeId_);
  WriteSegmentFieldsAndService(writer);

  if (HasApduMemoryBuffer()) {
    if (!writer.Has(octets_.GetLength())) {
      return Abort(
          error, AbortReason::segmentationNotSupported,
          "Not enough space to copy encoded buffer, memoryBufferLength=[%zu], maxBufferLength-bufferOffset=[%zu]",
          octets_.GetLength(), writer.GetRest().size());
    }
    writer.Write(octets_.GetOctets());
    return writer.GetPosition();
  }
  if (!body_) return Abort(error, AbortReason::other, "ServiceAck does not exist");
  const size_t length = body_->Encode(writer.GetRest(), error);
  if (length != 0 || !error.IsSet()) return writer.GetPosition() + length;
  // An answer that does not fit is no fault: it is segmented or aborted.
  if (error.IsAbort(AbortReason::segmentationNotSupported)) return 0;
  return Log().Error("Error occurred while encoding the BACnetComplexAPDU");
}

std::unique_ptr<BACnetPDU> BACnetComplexACKPDU::Clone() const {
  auto clone = TryMake<BACnetComplexACKPDU>();
  if (!clone) return Log().Error("Out of memory when cloning BACnetComplexACKPDU");
  if (!clone->CopyFrom(*this, "Failed to set the service ack")) return nullptr;
  return clone;
}

bool BACnetComplexACKPDU::GetAttributes(RenderAttributes& attributes) const {
  attributes["originalInvokeId"] = std::to_string(invokeId_);
  return BACnetSegmentablePDU::GetAttributes(attributes);
}

}  // namespace QVRBACnetStack
