/*
 * Carries out decoding, encoding, copying, comparing and rendering by handing the object and its
 * schema to functions that walk the schema's rows. A derived class supplies the schema and
 * NewCopy. The valid flag is the state that ties the steps together: Decode and Reset set it from
 * their outcome, setters through Revalidate, and Encode passes it on.
 */
#include "stack/encoding/codec/BACnetConstructed.h"

#include <string_view>

#include "stack/encoding/codec/FieldCodec.h"
#include "stack/encoding/codec/Owned.h"
#include "stack/encoding/codec/Reporter.h"
#include "stack/encoding/rendering/RenderedText.h"

namespace QVRBACnetStack {

size_t BACnetConstructed::Decode(Octets input, BACnetStackErrorContainer& error) {
  // With such a schema, empty input neither clears the old value first nor after a failure; the
  // valid flag still follows the outcome.
  const bool keeps = input.empty() && GetSchema().keptWithoutInput;
  if (!keeps) Reset();
  const std::optional<size_t> used = DecodeValue(GetSchema(), *this, input, error);
  if (!used && !keeps) Reset();
  SetValid(used.has_value());
  return used.value_or(0);
}

size_t BACnetConstructed::Encode(MutableOctets output, BACnetStackErrorContainer& error) const {
  return EncodeValue(GetSchema(), *this, IsValid(), output, error);
}

std::unique_ptr<BACnetObjectBase> BACnetConstructed::Clone() const {
  std::unique_ptr<BACnetConstructed> copy;
  // Members that run out of memory while they are copied end up empty or invalid.
  const OwnedValue::CopyOf copying(GetSchema(), this);
  const bool isMade = TryAllocate([&] { copy.reset(NewCopy()); });
  // An allocated copy may still have lost members, so it is compared with the source before it is
  // handed out.
  if (isMade && IsWholeCopy(GetSchema(), *this, *copy)) return copy;
  // These schemas get the partial copy, marked invalid, where others get null.
  if (isMade && GetSchema().clonesIncompletely) {
    copy->SetValid(false);
    return copy;
  }
  if (!isMade && GetSchema().isCopyNotMadeSilent) return nullptr;
  if (!copying.HasToldRowLine()) Reporter(GetSchema(), "Clone").Say(GetSchema().cloneFailed);
  return nullptr;
}

Datatype BACnetConstructed::GetDatatype() const { return GetSchema().datatype; }

size_t BACnetConstructed::GetMinimumMemoryCount() const { return MeasureFields(GetSchema(), *this); }

bool BACnetConstructed::IsEqual(const BACnetObjectBase& other) const {
  const auto* constructed = dynamic_cast<const BACnetConstructed*>(&other);
  // Each class has one static schema, so equal addresses mean the same rows and make it sound to
  // walk both objects with them.
  return constructed && &constructed->GetSchema() == &GetSchema() && AreFieldsEqual(GetSchema(), *this, other);
}

void BACnetConstructed::Reset() {
  BACnetObjectBase::Reset();
  ResetFields(GetSchema(), *this);
  // This comes last, since the schema decides whether an empty value counts as valid.
  SetValid(GetSchema().validWhenReset);
}

std::string BACnetConstructed::GetTypeName() const {
  return RenderedText([&] {
    if (GetSchema().typeName) return std::string(GetSchema().typeName);
    constexpr std::string_view kPrefix = "BACnet";
    const std::string_view name = GetSchema().name;
    // A schema named BACnetFoo without a typeName renders as Foo.
    return std::string(name.starts_with(kPrefix) ? name.substr(kPrefix.size()) : name);
  });
}

bool BACnetConstructed::GetElements(RenderElementList& elements) const {
  return RenderedParts([&]() -> bool { return RenderFields(GetSchema(), *this, elements); });
}

bool BACnetConstructed::TagMembers() {
  TagFields(GetSchema(), *this);
  return true;
}

bool BACnetConstructed::Revalidate() {
  // TagMembers answers true, so the second branch always goes on to MarkInvalid and answers false:
  // the members are tagged even when a required one is lacking.
  return HasRequiredFields(GetSchema(), *this) ? MarkValid() : TagMembers() && MarkInvalid();
}

bool BACnetConstructed::MarkValid() {
  TagMembers();
  SetValid(true);
  return true;
}

bool BACnetConstructed::MarkInvalid() {
  SetValid(false);
  return false;
}

}  // namespace QVRBACnetStack
