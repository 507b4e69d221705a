/*
 * Gives the codec one way to reach a row's value, however its owner holds it. For an arm it works
 * on the arm_ and choice_ of a BACnetChoice, which must change together; for other rows it calls
 * the functions that the row carries. Get is the base of the reading side, and IsPresent and Tag
 * build on it.
 */
#include "stack/encoding/codec/BoundField.h"

#include "stack/encoding/codec/BACnetChoice.h"
#include "stack/encoding/containers/BACnetSequenceOf.h"

namespace QVRBACnetStack {
inline namespace codec {

BACnetObjectBase* BoundField::Get() const {
  if (field_.holding == Field::Holding::arm) return GetArm();
  return field_.find ? field_.find(owner_) : nullptr;
}

bool BoundField::IsPresent() const {
  const BACnetObjectBase* value = Get();
  // What is held by pointer or std::optional is there when it is not null. A member held by value
  // always exists, so a list counts when it has items and another value when it is valid.
  if (!value || field_.holding != Field::Holding::value) return value != nullptr;
  const auto* list = dynamic_cast<const BACnetSequenceOfBase*>(value);
  return list ? !list->IsEmpty() : value->IsValid();
}

BACnetObjectBase* BoundField::Create(uint8_t applicationTag) const {
  if (field_.holding != Field::Holding::arm) return field_.reach(owner_, Field::Access::create, applicationTag);
  auto& choice = static_cast<BACnetChoice&>(owner_);
  choice.arm_ = field_.createArm(applicationTag);
  // The number is set even when no arm could be made; GetArm tests the pointer first and still
  // answers null.
  choice.choice_ = GetChoiceNumber();
  return choice.arm_.get();
}

void BoundField::Clear() const {
  if (field_.holding == Field::Holding::arm) {
    auto& choice = static_cast<BACnetChoice&>(owner_);
    choice.arm_.reset();
    choice.choice_ = BACnetChoice::kUntagged;
  } else if (field_.reach) {
    field_.reach(owner_, Field::Access::clear, Field::kAnyTag);
  }
}

// An absent primitive is tagged too, so that a setter that fills it in place leaves it under the row's tag.
void BoundField::Tag() const {
  BACnetObjectBase* value = Get();
  const bool isPrimitive = value && value->GetDatatype() <= Datatype::objectIdentifier;
  // An absent list or constructed value is left as it is; only primitives are tagged ahead of
  // being filled.
  if (!value || !(isPrimitive || IsPresent())) return;
  if (field_.form != Field::Form::context) return value->SetContextTagNumber(kNoContextTag);
  // A container with a tag number stands for brackets around its values wherever a copy of it is put.
  if (value->GetDatatype() != Datatype::abstractSyntaxType) value->SetContextTagNumber(field_.tag);
}

BACnetObjectBase* BoundField::GetArm() const {
  auto& choice = static_cast<BACnetChoice&>(owner_);
  BACnetObjectBase* arm = choice.arm_.get();
  if (!arm || choice.choice_ != GetChoiceNumber()) return nullptr;
  // Application-tagged arms all share the choice kUntagged, so the datatype tells them apart: a
  // held real answers null to the row for an unsigned. A row with kAnyTag takes whichever untagged
  // arm is held.
  const bool isToldByDatatype = field_.form == Field::Form::application && field_.tag != Field::kAnyTag;
  return isToldByDatatype && arm->GetDatatype() != Datatype{field_.tag} ? nullptr : arm;
}

uint8_t BoundField::GetChoiceNumber() const {
  return field_.form == Field::Form::context ? field_.tag : BACnetChoice::kUntagged;
}

}  // namespace codec
}  // namespace QVRBACnetStack
