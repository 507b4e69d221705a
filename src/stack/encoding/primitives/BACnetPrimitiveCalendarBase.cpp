/*
 * Stores, checks and transfers the four octets of a date or time. The derived class supplies the
 * ranges through AreInRange; SetFields refuses octets outside them, while DecodeFields can keep
 * them if the error container is lenient. In that case outOfRange_ is set, which lets the value be
 * read but makes the base's WriteHeader refuse to encode it.
 */
#include "stack/encoding/primitives/BACnetPrimitiveCalendarBase.h"

#include <algorithm>

#include "stack/encoding/Failure.h"
#include "stack/encoding/rendering/RenderedText.h"

namespace QVRBACnetStack {

bool BACnetPrimitiveCalendarBase::IsEqual(const BACnetObjectBase& other) const {
  const auto* that = dynamic_cast<const BACnetPrimitiveCalendarBase*>(&other);
  // The datatype is compared too, because a date and a time can hold the same four octets.
  return that && GetDatatype() == that->GetDatatype() && fields_ == that->fields_;
}

void BACnetPrimitiveCalendarBase::Reset() {
  BACnetPrimitiveBase::Reset();
  fields_ = {};
  outOfRange_ = false;
}

bool BACnetPrimitiveCalendarBase::GetAttributes(RenderAttributes& attributes) const {
  return RenderedAttributes(attributes, [&](RenderAttributes& added) -> bool {
    if (outOfRange_) added["outOfRange"] = "true";
    return BACnetPrimitiveBase::GetAttributes(added);
  });
}

bool BACnetPrimitiveCalendarBase::SetFields(const Fields& fields) {
  // A refusal marks the value invalid but leaves the earlier octets in place.
  if (!AreInRange(fields)) return MarkRefused();
  fields_ = fields;
  outOfRange_ = false;
  return MarkSet(fields_.size());
}

size_t BACnetPrimitiveCalendarBase::DecodeFields(Octets input, BACnetStackErrorContainer& error, const char* outOfRange,
                                                 const LogSite& site) {
  Reset();
  if (input.empty()) return Reject(error, RejectReason::other);
  Fields fields;
  // Four content octets need at least one tag octet before them, so an input of 4 is too short and
  // 5 is the least that goes on.
  if (input.size() <= fields.size()) return Reject({error, site}, RejectReason::invalidTag, "Message is too short. ");
  const auto element = ReadFixedLength(input, error, fields.size(), "Could not extract BACnet Tag", site);
  if (!element) return 0;

  // The octets go into a local array first, so a rejection below leaves fields_ as Reset made it.
  std::ranges::copy(element->GetContent(), fields.begin());
  const bool inRange = AreInRange(fields);
  if (!inRange && !error.IsLenientDateTime()) {
    return Reject({error, site}, RejectReason::parameterOutOfRange, "%s [%u %u %u %u]", outOfRange, fields[0],
                  fields[1], fields[2], fields[3]);
  }
  fields_ = fields;
  outOfRange_ = !inRange;
  return Accept(*element);
}

size_t BACnetPrimitiveCalendarBase::EncodeFields(MutableOctets output, BACnetStackErrorContainer& error,
                                                 const char* invalid, const LogSite& site) const {
  // The octets travel as one number and come out in the same order: 1, 2, 3, 4 become 0x01020304
  // and are written as 01 02 03 04.
  return WriteNumber(output, error, ReadBigEndian(fields_), invalid, "Could not encode BACnet tag", site);
}

}  // namespace QVRBACnetStack
