/*
 * Decodes one parameter of an Extended arm and takes over a primitive given by a caller. Decode
 * peeks at the tag first and picks a route: the generic choice decoder, the 64-bit path for long
 * Unsigned values, or a refusal of context tags that open nothing.
 */
#include "stack/types/events/ExtendedParameters.h"

#include "stack/encoding/codec/Reporter.h"
#include "stack/encoding/primitives/BACnetPrimitiveUINT64.h"

namespace QVRBACnetStack {
namespace {

// True for content lengths 5 to 8: a length of 4 still fits uint32_t, and one of 9 exceeds
// uint64_t, so both stay with the generic decoder.
bool IsWideUnsigned(const BACnetTag& tag) {
  return !tag.IsContextSpecific() && Datatype{tag.GetTagNumber()} == Datatype::unsignedInteger &&
         tag.GetContentLength() > sizeof(uint32_t) && tag.GetContentLength() <= sizeof(uint64_t);
}

}  // namespace

size_t ExtendedParameterBase::Decode(Octets input, BACnetStackErrorContainer& error) {
  BACnetTag tag;
  // The peek does not log, because the generic decoder reads the same input again.
  if (tag.Decode(input, /*logFaults=*/false) == 0) return BACnetChoice::Decode(input, error);
  if (IsWideUnsigned(tag)) return DecodeWideUnsigned(input, error);
  if (!tag.IsContextSpecific() || tag.IsOpeningTag()) return BACnetChoice::Decode(input, error);
  Reset();
  return Reporter(GetSchema(), "Decode")
      .Refuse(GetSchema().unknownArm, RejectReason::invalidTag, error, {tag.GetTagNumber()});
}

size_t ExtendedParameterBase::DecodeWideUnsigned(Octets input, BACnetStackErrorContainer& error) {
  Reset();
  const Reporter report(GetSchema(), "Decode");
  BACnetPrimitiveUINT64 number;
  const size_t used = number.Decode(input, error);
  // The schema lists the primitive arm first, so begin() yields its line; reordering the arms
  // would change the message.
  if (used == 0) return report.Say(GetSchema().arms.begin()->decodeFailed);
  if (!Emplace<BACnetPrimitiveUINT64>(kUntagged, number))
    return report.Refuse("Out of memory", AbortReason::outOfResources, error);
  return used;
}

bool ExtendedParameterBase::HoldPrimitive(std::unique_ptr<BACnetPrimitiveBase>& primitive, const char* kind,
                                          const LogSite& site) {
  if (ReleaseIfHeld(primitive, GetArm())) return true;
  if (!primitive || !primitive->IsValid()) return site.Error("invalid primitive for the %s", kind);
  // A context tag would replace the application tag by which a decoder tells the primitive's type.
  if (primitive->GetContextTagNumber() != kNoContextTag) {
    return site.Error("a context-tagged primitive (context=[%d]) is not an alternative of the %s",
                      primitive->GetContextTagNumber(), kind);
  }
  return Choose(kUntagged, std::move(primitive));
}

}  // namespace QVRBACnetStack
