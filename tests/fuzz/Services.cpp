// The parameters of a service message from outside octets: the first octet's low two bits say which kind (an
// unconfirmed request, a confirmed request, an acknowledgement or an error), the second is the service choice, the rest
// the encoding. Whatever decodes must encode, what it encodes must decode again to an equal value, and its clone must
// be equal and encode the same. A decode may keep a part only for the service to refuse it (a property value out of its
// range or in a character set not supported, a date or time with octets out of range); no encoder writes that.

#include <vector>

#include "FuzzInput.h"
#include "stack/encoding/BACnetStackErrorContainer.h"
#include "stack/encoding/primitives/BACnetPrimitiveBase.h"
#include "stack/encoding/rendering/RenderElementList.h"
#include "stack/services/BACnetConfirmedServiceACK.h"
#include "stack/services/BACnetConfirmedServiceRequest.h"
#include "stack/services/BACnetUnconfirmedServiceRequest.h"
#include "stack/services/errors/BACnetErrorBase.h"

using namespace QVRBACnetStack;

namespace {

std::unique_ptr<BACnetObjectBase> MakeMessage(uint8_t kind, uint8_t choice) {
  switch (kind & 3) {
    case 0:
      return BACnetUnconfirmedServiceRequest::BACnetUnconfirmedRequestFactory(UnconfirmedService{choice});
    case 1:
      return BACnetConfirmedServiceRequest::BACnetConfirmedRequestFactory(ConfirmedService{choice});
    case 2:
      return BACnetConfirmedServiceACK::BACnetConfirmedServiceACKFactory(ConfirmedService{choice});
    default:
      return BACnetErrorBase::BACnetErrorFactory(ConfirmedService{choice});
  }
}

bool HoldsRefusedPart(const IRenderable& value) {
  RenderElementList elements;
  value.GetElements(elements);
  for (const RenderElement& element : elements) {
    const auto* part = dynamic_cast<const BACnetObjectBase*>(element.value);
    const auto* primitive = dynamic_cast<const BACnetPrimitiveBase*>(part);
    if ((part && !part->IsValid()) || (primitive && primitive->HasOutOfRangeOctets())) return true;
    if (element.value && HoldsRefusedPart(*element.value)) return true;
  }
  return false;
}

// An encoding is never longer than the octets that it came from by more than a few tags.
std::vector<uint8_t>& Scratch(size_t which) {
  static std::vector<uint8_t> buffers[2] = {std::vector<uint8_t>(1 << 20), std::vector<uint8_t>(1 << 20)};
  return buffers[which];
}

Octets EncodingOf(const BACnetObjectBase& message, size_t which) {
  BACnetStackErrorContainer error;
  const size_t length = message.Encode(Scratch(which), error);
  FuzzInput::Require(length > 0);
  return Octets(Scratch(which)).first(length);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput::SilenceStandardOutput();
  constexpr size_t kSelectorLength = 2;
  if (size < kSelectorLength) return 0;
  const Octets input(data + kSelectorLength, size - kSelectorLength);

  const std::unique_ptr<BACnetObjectBase> message = MakeMessage(data[0], data[1]);
  if (!message) return 0;
  BACnetStackErrorContainer error;
  const size_t decodedLength = message->Decode(input, error);
  FuzzInput::Require(decodedLength <= input.size());
  // A message that took no octets has no parameters; there is nothing to write.
  if (!message->IsValid() || decodedLength == 0 || HoldsRefusedPart(*message)) return 0;

  const Octets encoding = EncodingOf(*message, 0);
  const std::unique_ptr<BACnetObjectBase> again = MakeMessage(data[0], data[1]);
  BACnetStackErrorContainer againError;
  const size_t againLength = again->Decode(encoding, againError);
  FuzzInput::Require(again->IsValid() && againLength == encoding.size());
  FuzzInput::Require(message->IsEqual(*again) && again->IsEqual(*message));

  const std::unique_ptr<BACnetObjectBase> clone = message->Clone();
  FuzzInput::Require(clone && clone->IsValid() && clone->IsEqual(*message));
  const Octets cloneEncoding = EncodingOf(*clone, 1);
  FuzzInput::Require(std::ranges::equal(cloneEncoding, encoding));
  return 0;
}
