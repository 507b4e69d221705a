#include "stack/encoding/BACnetObjectBase.h"

#include "stack/encoding/BACnetTag.h"
#include "stack/encoding/Failure.h"

namespace QVRBACnetStack {
namespace {

AbortReason ExplainFailure(const BACnetTag& tag, MutableOctets output) {
  return output.size() < tag.GetEncodedLength() ? AbortReason::segmentationNotSupported : AbortReason::other;
}

bool MayEncodeToNothing(Datatype datatype) {
  return datatype == Datatype::abstractSyntaxType || datatype == Datatype::sequenceOf;
}

}  // namespace

void BACnetObjectBase::Reset() {
  valid_ = false;
  contextTagNumber_ = kNoContextTag;
}

size_t BACnetObjectBase::DecodeWithContext(Octets input, BACnetStackErrorContainer& error, uint8_t tagNumber,
                                           Presence presence) {
  const bool required = presence == Presence::required;
  if (input.empty()) {
    SetValid(false);
    if (required) {
      return Reject(error, RejectReason::missingRequiredParameter, "Invalid parameters (tagNumber=[%u], datatype=[%u])",
                    tagNumber, static_cast<unsigned>(GetDatatype()));
    }
    error.Clear();
    return 0;
  }

  Reset();
  BACnetTag tag;
  const size_t openingLength = tag.DecodeAndCheckOpeningTag(input, tagNumber, /*logMismatch=*/required);
  if (openingLength == 0) {
    SetValid(false);
    if (required) return RejectUnlessSet(error, RejectReason::invalidTag, "Error Decoding opening tag ");
    if (tag.Decode(input, /*logFaults=*/false) == 0) {
      return Reject(error, RejectReason::invalidTag,
                    "Undecodable tag at an optional constructed field (tagNumber=[%u])", tagNumber);
    }
    error.Clear();
    return 0;
  }

  // No octets and a valid value is empty content, such as an empty list.
  const size_t contentLength = Decode(input.subspan(openingLength), error);
  if (contentLength == 0 && !IsValid()) {
    return RejectUnlessSet(error, RejectReason::other, "Error decoding the wrapped value");
  }

  const size_t closingLength = tag.DecodeAndCheckClosingTag(input.subspan(openingLength + contentLength), tagNumber);
  if (closingLength == 0) {
    SetValid(false);
    return RejectUnlessSet(error, RejectReason::invalidTag, "Error Decoding closing tag ");
  }
  return openingLength + contentLength + closingLength;
}

size_t BACnetObjectBase::EncodeWithContext(MutableOctets output, BACnetStackErrorContainer& error,
                                           uint8_t tagNumber) const {
  if (output.empty()) return AbortOutOfSpace(error);
  if (!IsValid()) return Abort(error, AbortReason::other, "Invalid constructed object");

  const BACnetTag opening = BACnetTag::Opening(tagNumber);
  const size_t openingLength = opening.Encode(output);
  if (openingLength == 0) {
    return AbortUnlessSet(error, ExplainFailure(opening, output), "Error encoding opening tag for context=%u",
                          tagNumber);
  }

  const size_t contentLength = Encode(output.subspan(openingLength), error);
  if (contentLength == 0 && (error.IsSet() || !MayEncodeToNothing(GetDatatype()))) {
    return AbortUnlessSet(error, AbortReason::other, "Error encoding the constructed object");
  }

  const BACnetTag closing = BACnetTag::Closing(tagNumber);
  const MutableOctets rest = output.subspan(openingLength + contentLength);
  const size_t closingLength = closing.Encode(rest);
  if (closingLength == 0) {
    return AbortUnlessSet(error, ExplainFailure(closing, rest), "Error encoding closing tag for context=%u", tagNumber);
  }
  return openingLength + contentLength + closingLength;
}

bool RefuseContextTaggedField(Octets input, BACnetStackErrorContainer& error) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetPrimitiveBase::RefuseContextTaggedField">;
  BACnetTag tag;
  if (tag.Decode(input, /*logFaults=*/false) == 0 || !tag.IsContextSpecific()) return false;
  Reject({error, Here()}, RejectReason::invalidTag,
         "a context tag where an application-tagged field of an untagged SEQUENCE belongs");
  return true;
}

}  // namespace QVRBACnetStack
