/*
 * Reads, writes, copies and replaces the one arm that a wrapper holds. Decode sorts the input by
 * its first tag: an opening tag leads to DecodeArm, an empty context tag to the arm without
 * content. The family supplies the wording and the number of that empty arm through GetFamily.
 * HoldArm is the common way in for an arm that already exists, used by Clone and by a family's
 * setter.
 */
#include "stack/types/events/ParameterFamily.h"

#include "stack/encoding/BACnetTag.h"
#include "stack/encoding/codec/FieldCodec.h"
#include "stack/encoding/codec/Reporter.h"

namespace QVRBACnetStack {
namespace {

BACnetTag EmptyContextTag(uint8_t number) { return {number, /*contextSpecific=*/true, 0}; }

}  // namespace

size_t ParameterWrapper::Decode(Octets input, BACnetStackErrorContainer& error) {
  Reset();
  const Schema& schema = GetSchema();
  const Reporter report(schema, "Decode");
  if (input.empty()) return report.Refuse(schema.noInput, RejectReason::other, error);
  BACnetTag tag;
  const size_t headerLength = tag.Decode(input);
  if (headerLength == 0) return report.Refuse(schema.badTag, RejectReason::invalidTag, error);
  if (tag.IsOpeningTag()) return DecodeArm(input, error, tag.GetTagNumber());

  // The arm without content arrives as a bare context tag of length 0. A family that names no such
  // arm accepts nothing but an opening tag here.
  const std::optional<uint8_t> none = GetFamily().noneChoice;
  if (!none || !tag.IsContextTagWithNumber(*none) || tag.GetLengthValueType() != 0) {
    return report.Refuse("Did not receive an opening tag", RejectReason::invalidTag, error);
  }
  // A family that sets noneChoice must also list that arm in its schema, since the row found is
  // used directly. The header is all there is to consume, so its length is the result.
  if (Choose(*none, FindContextArm(schema, *none)->createArm(0))) return headerLength;
  return report.Refuse(GetFamily().noMemoryForNone, AbortReason::outOfResources, error);
}

size_t ParameterWrapper::DecodeArm(Octets input, BACnetStackErrorContainer& error, uint8_t choice) {
  const Reporter report(GetSchema(), "Decode");
  // The arm without content is refused when it comes with an opening tag, just like an unlisted
  // number. If the family has no such arm, the comparison holds for every number and the lookup
  // decides.
  const Field* row = choice != GetFamily().noneChoice ? FindContextArm(GetSchema(), choice) : nullptr;
  if (!row) return report.Refuse("Invalid context number=[%u]", RejectReason::invalidTag, error, {choice});
  std::unique_ptr<BACnetObjectBase> arm = row->createArm(0);
  if (!arm) return report.Refuse(GetFamily().noMemoryForArm, AbortReason::outOfResources, error, {choice});

  // An arm that fails stays held, invalid, until the next Reset.
  Choose(choice, std::move(arm));
  const size_t used = GetArm()->DecodeWithContext(input, error, choice);
  if (used == 0) {
    MarkInvalid();
    return report.Say(GetSchema().decodeFailed);
  }
  Revalidate();
  return used;
}

size_t ParameterWrapper::Encode(MutableOctets output, BACnetStackErrorContainer& error) const {
  // The codec words these refusals.
  if (output.empty() || !IsValid() || !GetArm()) return BACnetChoice::Encode(output, error);

  const Reporter report(GetSchema(), "Encode");
  if (!GetArm()->IsValid()) return report.Refuse(GetFamily().armNotValid, AbortReason::other, error);
  if (!HoldsNone()) return BACnetChoice::Encode(output, error);
  if (const size_t used = EmptyContextTag(GetChoice()).Encode(output)) return used;
  return report.Refuse(GetFamily().noneNotEncoded, UnlessSet(AbortReason::segmentationNotSupported), error);
}

size_t ParameterWrapper::GetMinimumMemoryCount() const {
  return HoldsNone() ? EmptyContextTag(GetChoice()).GetEncodedLength() : BACnetChoice::GetMinimumMemoryCount();
}

std::unique_ptr<BACnetObjectBase> ParameterWrapper::Clone() const {
  const LogSite site = Log().InClass(typeid(*this));
  std::unique_ptr<ParameterWrapper> copy = MakeEmpty();
  if (!copy) return site.Error("Out of memory when cloning %s", GetSchema().name);
  if (GetArm()) {
    // A failed clone arrives in HoldArm as null, which answers false, so one check covers both
    // failures.
    std::unique_ptr<ParameterArmBase> arm = CloneOf(static_cast<const ParameterArmBase&>(*GetArm()));
    if (!copy->HoldArm(std::move(arm), GetFamily().setter)) return site.Error("%s", GetFamily().clonedArmNotSet);
  }
  // An arm can be cloned incompletely: an Extended arm that fails to copy a parameter comes out
  // reset and invalid, and the wrapper's copy must then be invalid even if the source was valid.
  // An empty source passes on its own validity.
  copy->SetValid(IsValid() && (!copy->GetArm() || copy->GetArm()->IsValid()));
  return copy;
}

bool ParameterWrapper::HoldArm(std::unique_ptr<ParameterArmBase> arm, const char* setter) {
  // This must precede Reset, which would drop the very arm being handed in again.
  if (ReleaseIfHeld(arm, GetArm())) return true;
  Reset();
  if (!arm) return Reporter(GetSchema(), setter).Say(GetFamily().nullArmGiven);
  // Read before the call below, because a move in the same argument list could empty the pointer
  // first.
  const uint8_t choice = arm->GetChoiceNumber();
  Choose(choice, std::move(arm));
  return true;
}

size_t PrimitiveChoice::Decode(Octets input, BACnetStackErrorContainer& error) {
  BACnetTag tag;
  // Only a readable opening or closing tag is refused here; an unreadable one goes on to the base
  // decoder with the input untouched.
  if (tag.Decode(input, /*logFaults=*/false) == 0 || !tag.IsOpeningOrClosingTag()) {
    return BACnetConstructed::Decode(input, error);
  }
  Reset();
  return Reporter(GetSchema(), "Decode").Refuse(GetSchema().unknownArm, RejectReason::invalidTag, error);
}

}  // namespace QVRBACnetStack
