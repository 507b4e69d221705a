#include "stack/apdu/BACnetErrorPDU.h"

#include "stack/encoding/OctetCursor.h"
#include "stack/encoding/rendering/RenderElementList.h"
#include "stack/services/errors/BACnetErrorBase.h"

namespace QVRBACnetStack {

// The length counts the least that an error takes after the three octets of the header.
constexpr BACnetPDU::Header BACnetErrorPDU::kHeader{
    .length = 6,
    .reservedBits = 0x0F,
    .tooShort = "Buffer does not have enough bytes to decode a proper Error message",
    .reservedBitsSet = "Reserved bits set in Error-PDU initial octet",
    .invalidObject = "Invalid error pdu object",
};

BACnetErrorPDU::BACnetErrorPDU() = default;
BACnetErrorPDU::~BACnetErrorPDU() = default;

BACnetErrorPDU::BACnetErrorPDU(const BACnetErrorBase& error, uint8_t invokeId) {
  if (!InsertErrorAndTakeOwnership(CloneOf(error), invokeId)) Log().Error("Failed to set error");
}

bool BACnetErrorPDU::InsertErrorAndTakeOwnership(std::unique_ptr<BACnetErrorBase> error, uint8_t invokeId) {
  if (!error) return Log().Error("error does not exist");
  choice_ = error->GetServiceChoice();
  error_ = std::move(error);
  invokeId_ = invokeId;
  valid_ = true;
  return true;
}

size_t BACnetErrorPDU::Decode(Octets input, BACnetStackErrorContainer& error) {
  Reset();
  if (!CheckHeader(input, kHeader)) return 0;
  OctetReader reader(input);
  reader.ReadUInt8();
  const uint8_t invokeId = reader.ReadUInt8();
  const ConfirmedService choice{reader.ReadUInt8()};
  if (choice > kOtherService) return Log().Error("Invalid error choice=[%u]", static_cast<unsigned>(choice));

  std::unique_ptr<BACnetErrorBase> body = BACnetErrorBase::BACnetErrorFactory(choice);
  if (!body) return Log().Error("Invalid error choice");
  const size_t length = body->Decode(reader.GetRest(), error);
  if (length == 0) return Log().Error("Unable to decode the BACnet error");
  if (AcceptPadding(input, reader.GetPosition() + length, error) == 0) return 0;
  body->SetServiceChoice(choice);
  InsertErrorAndTakeOwnership(std::move(body), invokeId);
  return input.size();
}

size_t BACnetErrorPDU::Encode(MutableOctets output, BACnetStackErrorContainer& error) const {
  if (!CheckEncodable(output, kHeader, error)) return 0;
  OctetWriter writer(output);
  writer.WriteUInt8(FirstOctet());
  writer.WriteUInt8(invokeId_);
  writer.WriteUInt8(static_cast<uint8_t>(choice_));
  const size_t length = error_->Encode(writer.GetRest(), error);
  if (length == 0) return Log().Error("Error occurred while encoding the BACnetError");
  return writer.GetPosition() + length;
}

std::unique_ptr<BACnetPDU> BACnetErrorPDU::Clone() const {
  auto clone = TryMake<BACnetErrorPDU>();
  if (!clone) return Log().Error("Out of memory when cloning BACnetErrorPDU");
  if (error_ && !clone->InsertErrorAndTakeOwnership(CloneOf(*error_), invokeId_)) {
    return Log().Error("Failed to copy the error and invokeId of the error");
  }
  clone->choice_ = choice_;
  return clone;
}

void BACnetErrorPDU::Reset() {
  valid_ = false;
  invokeId_ = 0;
  choice_ = kOtherService;
  error_.reset();
}

bool BACnetErrorPDU::GetElements(RenderElementList& elements) const {
  if (!error_ || !error_->IsValid()) return false;
  return elements.AddElement(*error_, "");
}

bool BACnetErrorPDU::GetAttributes(RenderAttributes& attributes) const {
  attributes["originalInvokeId"] = std::to_string(invokeId_);
  attributes["errorChoice"] = ServiceName(choice_);
  return true;
}

}  // namespace QVRBACnetStack
