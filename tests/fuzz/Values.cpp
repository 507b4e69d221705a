// A value of any datatype code from outside octets: the first octet is the code, the rest the encoding. Whatever
// decodes must encode, and what it encodes must decode again to an equal value.

#include <vector>

#include "FuzzInput.h"
#include "stack/encoding/BACnetStackErrorContainer.h"
#include "stack/encoding/containers/BACnetAbstractSyntaxType.h"

using namespace QVRBACnetStack;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput::SilenceStandardOutput();
  if (size == 0) return 0;
  const auto datatype = static_cast<Datatype>(data[0]);
  const Octets input(data + 1, size - 1);

  const std::unique_ptr<BACnetObjectBase> value = BACnetAbstractSyntaxType::ObjectFactory(datatype);
  // Every container ends at its closing tag before it asks a value to decode. Alone, the value of a code without a
  // class takes a closing tag as an empty value that it cannot encode; nothing in the stack gives it one.
  constexpr uint8_t kClosingTagBits = 0x0F;
  if (value->GetDatatype() == Datatype::unknownApdu && !input.empty() &&
      (input[0] & kClosingTagBits) == kClosingTagBits) {
    return 0;
  }
  BACnetStackErrorContainer error;
  const size_t decodedLength = value->Decode(input, error);
  FuzzInput::Require(decodedLength <= input.size());
  // A value that took no octets is the empty one that stands between an opening tag and the closing tag ahead.
  if (!value->IsValid() || decodedLength == 0) return 0;

  // An encoding is never longer than the octets that it came from by more than a few tags.
  static std::vector<uint8_t> encoding(1 << 20);
  BACnetStackErrorContainer encodeError;
  const size_t encodedLength = value->Encode(encoding, encodeError);
  FuzzInput::Require(encodedLength > 0);

  const std::unique_ptr<BACnetObjectBase> again = BACnetAbstractSyntaxType::ObjectFactory(datatype);
  BACnetStackErrorContainer againError;
  const size_t againLength = again->Decode(Octets(encoding).first(encodedLength), againError);
  FuzzInput::Require(again->IsValid() && againLength == encodedLength);
  FuzzInput::Require(value->IsEqual(*again) && again->IsEqual(*value));
  return 0;
}
