#include "stack/types/properties/lists/BACnetListOfResults.h"

#include "stack/encoding/Failure.h"
#include "stack/encoding/codec/FieldReader.h"

namespace QVRBACnetStack {

size_t BACnetListOfResults::Decode(Octets input, BACnetStackErrorContainer& error, uint8_t tagNumber,
                                   ObjectType objectType) {
  // Given no octets, the list keeps its results, but is invalid.
  if (input.empty()) {
    SetValid(false);
    return Reject({error, Log().InClass(typeid(*this), "Decode")}, RejectReason::other, "Invalid parameters ");
  }
  Reset();
  FieldReader reader(input, error);
  return ReadResults(reader, tagNumber, objectType) ? reader.GetUsed() : Discard();
}

bool BACnetListOfResults::ReadResults(FieldReader& reader, uint8_t tagNumber, ObjectType objectType) {
  const FailureContext here(reader.GetError(), Log().InClass(typeid(*this), "Decode"));
  if (!reader.ReadOpening(tagNumber)) return here.site.Error("Error Decoding opening tag ");

  while (const std::optional<BACnetTag> tag = reader.PeekTag()) {
    if (tag->IsClosingTagWithNumber(tagNumber)) return reader.ReadClosing(tagNumber);
    auto result = TryMake<BACnetReadResult>();
    if (!result) return Abort(here, AbortReason::outOfResources, "Error out of memory");
    if (!reader.Advance(result->DecodeWithObjectType(reader.GetRest(), objectType, here.error))) {
      return here.site.Error("Error decoding the read result");
    }
    if (!AppendDecoded(std::move(result), here)) return false;
  }
  return RejectUnlessSet(here, RejectReason::invalidTag, "Error decoding tag");
}

}  // namespace QVRBACnetStack
