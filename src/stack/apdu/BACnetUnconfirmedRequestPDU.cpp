#include "stack/apdu/BACnetUnconfirmedRequestPDU.h"

#include "stack/encoding/EnumNames.h"
#include "stack/encoding/Failure.h"
#include "stack/encoding/OctetCursor.h"
#include "stack/encoding/primitives/BACnetPrimitiveENUM.h"
#include "stack/encoding/rendering/RenderElementList.h"

namespace QVRBACnetStack {

constexpr BACnetPDU::Header BACnetUnconfirmedRequestPDU::kHeader{
    .length = 2,
    .reservedBits = 0x0F,
    .tooShort = "Not enough bytes to decode a unconfirmed request pdu",
    .reservedBitsSet = "Reserved bits set in Unconfirmed-Request initial octet",
    .invalidObject = "Invalid unconfirmed request pdu object",
    .noRoom = "Not enough bytes to encode an unconfirmed request pdu",
    .noRoomReason = AbortReason::other,
    .roomBeforeValidity = true,
};

bool BACnetUnconfirmedRequestPDU::SetService(const BACnetUnconfirmedServiceRequest& request) {
  valid_ = false;
  if (!request.IsValid()) return Log().Error("Unconfirmed service request is invalid");
  auto clone = CloneIfValid(request);
  if (!clone) return Log().Error("Invalid unconfirmed service choice");
  return SetServiceRequestAndTakeControl(std::move(clone));
}

bool BACnetUnconfirmedRequestPDU::SetServiceRequestAndTakeControl(
    std::unique_ptr<BACnetUnconfirmedServiceRequest> request) {
  valid_ = false;
  if (!request) return Log().Error("serviceRequest does not exist");
  // The request held already stays held, also when it is refused.
  const bool isHeld = ReleaseIfHeld(request, request_.get());
  if (!(isHeld ? *request_ : *request).IsValid()) return Log().Error("Unconfirmed service request is invalid");
  if (!isHeld) {
    service_ = request->GetServiceChoice();
    request_ = std::move(request);
  }
  valid_ = true;
  return true;
}

size_t BACnetUnconfirmedRequestPDU::Decode(Octets input, BACnetStackErrorContainer& error) {
  return DecodeHeaderAndServiceChoice(input) ? DecodeServiceRequest(input, error) : 0;
}

size_t BACnetUnconfirmedRequestPDU::DecodeUsingSupportedServices(Octets input, const SupportedServices& services,
                                                                 BACnetStackErrorContainer& error) {
  if (!DecodeHeaderAndServiceChoice(input)) return 0;
  // An I-Am always passes: the stack learns its peers' addresses from it.
  if (service_ != UnconfirmedService::iAm && !services.IsUnconfirmedServiceSupported(service_)) {
    Log().Notice("Unconfirmed service=[%u] is not executed by any device; discarded", static_cast<unsigned>(service_));
    discarded_ = true;
    return 0;
  }
  return DecodeServiceRequest(input, error);
}

bool BACnetUnconfirmedRequestPDU::DecodeHeaderAndServiceChoice(Octets input) {
  Reset();
  if (!CheckHeader(input, kHeader)) return false;
  const UnconfirmedService service{input[1]};
  if (service > UnconfirmedService::youAre) {
    Log().Notice("Unconfirmed service=[%u] is unknown; discarded", input[1]);
    discarded_ = true;
    return false;
  }
  service_ = service;
  return true;
}

size_t BACnetUnconfirmedRequestPDU::DecodeServiceRequest(Octets input, BACnetStackErrorContainer& error) {
  // The choice comes back with the request, so that a failure leaves the PDU empty.
  const UnconfirmedService service = std::exchange(service_, {});
  auto request = BACnetUnconfirmedServiceRequest::BACnetUnconfirmedRequestFactory(service);
  if (!request) return Log().Error("Invalid unconfirmed service choice ");

  const size_t length = request->Decode(input.subspan(kHeader.length), error);
  if (service == UnconfirmedService::whoIs) {
    // Without range limits it has no octets.
    if (!request->IsValid()) return Log().Error("Unable to decode the BACnet Unconfirmed Who-Is Request");
  } else if (length == 0) {
    return Log().Error("Unable to decode the BACnet Unconfirmed Service Request");
  }
  if (RefuseTrailingOctetsThatAreNotPadding(input, kHeader.length + length, error)) return 0;

  service_ = service;
  request_ = std::move(request);
  valid_ = true;
  return input.size();
}

bool BACnetUnconfirmedRequestPDU::RefuseTrailingOctetsThatAreNotPadding(Octets input, size_t consumed,
                                                                        BACnetStackErrorContainer& error) {
  for (size_t offset = consumed; offset < input.size(); ++offset) {
    if (input[offset] == 0) continue;
    Log().Notice(
        "Unconfirmed request has a trailing octet that is not padding at offset=[%zu]; dropped (received traffic, so "
        "not an error of this device)",
        offset);
    error.SetReject(RejectReason::invalidTag);
    return true;
  }
  return false;
}

size_t BACnetUnconfirmedRequestPDU::Encode(MutableOctets output, BACnetStackErrorContainer& error) const {
  if (!CheckEncodable(output, kHeader, error)) return 0;
  OctetWriter writer(output);
  writer.WriteUInt8(FirstOctet());
  writer.WriteUInt8(static_cast<uint8_t>(service_));
  const bool isWhoIs = service_ == UnconfirmedService::whoIs;
  if (isWhoIs && request_->GetMinimumMemoryCount() == 0) return writer.GetPosition();

  if (const size_t length = request_->Encode(writer.GetRest(), error)) return writer.GetPosition() + length;
  if (!isWhoIs) return Log().Error("Error occurred while encoding the BACnetUnconfirmedRequest");
  return AbortUnlessSet(error, AbortReason::other,
                        "The Who-Is range limits did not fit the buffer; not sending a global Who-Is in its place");
}

std::unique_ptr<BACnetPDU> BACnetUnconfirmedRequestPDU::Clone() const {
  auto clone = TryMake<BACnetUnconfirmedRequestPDU>();
  if (!clone) return Log().Error("Out of memory when cloning BACnetUnconfirmedRequestPDU");
  if (request_ && !clone->SetService(*request_)) return Log().Error("Failed to set the service request");
  clone->discarded_ = discarded_;
  clone->valid_ = valid_;
  return clone;
}

bool BACnetUnconfirmedRequestPDU::GetElements(RenderElementList& elements) const {
  if (!request_ || !request_->IsValid()) return false;
  return elements.AddElement(*request_, "");
}

bool BACnetUnconfirmedRequestPDU::GetAttributes(RenderAttributes& attributes) const {
  attributes["serviceChoice"] = GetEnumerationName(static_cast<uint32_t>(service_), NameMapOf(service_));
  return true;
}

}  // namespace QVRBACnetStack
