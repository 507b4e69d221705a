/*
 * Walks the rows of a schema to measure, compare, reset, render, tag and check the object that
 * owns the values. Each function reaches a value through BoundField and calls itself again for a
 * group, whose rows belong to the same owner. For a CHOICE most of the work depends on
 * FindChosenArm, so the choice must be set before the fields are tagged or checked. Resetting is
 * different: it goes through the rows whether chosen or not.
 */
#include "stack/encoding/codec/FieldCodec.h"

#include <algorithm>
#include <span>

#include "stack/encoding/BACnetTag.h"
#include "stack/encoding/codec/BACnetConstructed.h"
#include "stack/encoding/codec/BoundField.h"
#include "stack/encoding/containers/BACnetSequenceOf.h"
#include "stack/encoding/rendering/RenderElementList.h"

namespace QVRBACnetStack {
inline namespace codec {
namespace {

// The rows that make up the value: all of a SEQUENCE, the chosen one of a CHOICE.
std::span<const Field> GetRowsInUse(const Schema& schema, const ICodable& owner) {
  if (!schema.IsChoice()) return schema.fields;
  const Field* arm = FindChosenArm(schema, owner);
  // Without a chosen arm the span is empty, so loops over it do nothing and all_of answers true; a
  // caller that needs an arm has to ask for it separately.
  return {arm, arm ? 1u : 0u};
}

size_t MeasureValue(const Field& field, const BACnetObjectBase* value) {
  if (!value) return 0;
  // A constructed value or list under a context tag stands between an opening and a closing tag.
  // With tag number 3 each takes one octet, which adds 2; a primitive gets no such addition here.
  const bool isBracketed = field.form == Field::Form::context && value->GetDatatype() > Datatype::objectIdentifier;
  return value->GetMinimumMemoryCount() + (isBracketed ? 2 * BACnetTag::Opening(field.tag).GetEncodedLength() : 0);
}

size_t MeasureLargestArm(const Schema& schema, const ICodable& owner) {
  size_t largest = 0;
  // Get is used rather than GetInUse, so an arm counts whenever it is held, chosen or not. Arms of
  // 3, 9 and 5 octets give 9 here and 17 in MeasureEveryArm.
  for (const Field& arm : schema.arms) largest = std::max(largest, MeasureValue(arm, BoundField(arm, owner).Get()));
  return largest;
}

size_t MeasureEveryArm(const Schema& schema, const ICodable& owner) {
  size_t count = 0;
  for (const Field& arm : schema.arms) count += MeasureValue(arm, BoundField(arm, owner).Get());
  return count;
}

bool IsFieldEqual(const Field& field, const ICodable& left, const ICodable& right) {
  if (field.group) return AreFieldsEqual(*field.group, left, right);
  const BACnetObjectBase* leftValue = BoundField(field, left).GetInUse();
  const BACnetObjectBase* rightValue = BoundField(field, right).GetInUse();
  // When at least one side is null, comparing the pointers is enough: two absent fields are equal,
  // and an absent one differs from a present one.
  return leftValue && rightValue ? leftValue->IsEqual(*rightValue) : leftValue == rightValue;
}

bool RenderField(const Schema& schema, const Field& field, const BACnetObjectBase& value, RenderElementList& elements) {
  // True means that rendering may go on, so a hidden field does not stop the fields after it.
  if (field.rendering == Field::Rendering::hidden) return true;
  const bool isTagged = field.form == Field::Form::context && schema.rendersTags && field.rendersTag;
  const uint16_t tagNumber = isTagged ? field.tag : kNoContextTag;

  const auto* list = dynamic_cast<const BACnetSequenceOfBase*>(&value);
  if (!list || field.rendering == Field::Rendering::whole)
    return elements.AddElement(value, field.renderName, tagNumber);
  // The items of a list become elements of their own, each under the row's name and tag. An empty
  // list adds nothing and still answers true.
  for (size_t index = 0; index < list->GetSize(); ++index) {
    if (!elements.AddElement(*list->GetItemAt(index), field.renderName, tagNumber)) return false;
  }
  return true;
}

bool HoldsValidValue(const Field& field, const ICodable& owner) {
  const BACnetObjectBase* value = BoundField(field, owner).Get();
  return value && value->IsValid();
}

}  // namespace

size_t MeasureFields(const Schema& schema, const ICodable& owner) {
  // These two schema flags size a CHOICE by the arms it holds, so they are tested before the walk
  // over the rows in use, which would see only the chosen arm.
  if (schema.sizedByLargestArm) return MeasureLargestArm(schema, owner);
  if (schema.sizedByEveryArm) return MeasureEveryArm(schema, owner);
  size_t count = 0;
  for (const Field& field : GetRowsInUse(schema, owner)) {
    count +=
        field.group ? MeasureFields(*field.group, owner) : MeasureValue(field, BoundField(field, owner).GetInUse());
  }
  return count;
}

bool AreFieldsEqual(const Schema& schema, const ICodable& left, const ICodable& right) {
  if (schema.comparesEveryArm) {
    return std::ranges::all_of(schema.arms, [&](const Field& arm) { return IsFieldEqual(arm, left, right); });
  }
  if (schema.IsChoice()) {
    const Field* arm = FindChosenArm(schema, left);
    // Both sides are searched in the same schema, so the same arm gives the same address. If
    // neither side has one, both are null and the schema says whether that counts as equal.
    if (arm != FindChosenArm(schema, right)) return false;
    return arm ? IsFieldEqual(*arm, left, right) : !schema.unchosenIsUnequal;
  }
  return std::ranges::all_of(schema.fields, [&](const Field& field) { return IsFieldEqual(field, left, right); });
}

void ResetFields(const Schema& schema, ICodable& owner) {
  // The octet that names the arm is cleared along with the arms, or FindChosenArm would go on
  // naming one that has just been emptied.
  if (schema.choiceOctet) *schema.choiceOctet(owner) = kNoArm;
  for (const Field& field : schema.Rows()) {
    if (field.group) ResetFields(*field.group, owner);
    const BoundField bound(field, owner);
    bound.Clear();
    // Tagging follows clearing, so that a primitive held in place already carries its row's number
    // when a setter fills it.
    bound.Tag();
  }
}

bool RenderFields(const Schema& schema, const ICodable& owner, RenderElementList& elements) {
  for (const Field& field : GetRowsInUse(schema, owner)) {
    if (field.group && !RenderFields(*field.group, owner, elements)) return false;
    // An absent optional field, or a row without a value, gives null and is passed over without
    // ending the walk.
    const BACnetObjectBase* value = BoundField(field, owner).GetInUse();
    if (value && !RenderField(schema, field, *value, elements)) return false;
  }
  return true;
}

void TagFields(const Schema& schema, ICodable& owner) {
  // In a CHOICE only the chosen arm is tagged, so a setter has to choose before it tags.
  for (const Field& field : GetRowsInUse(schema, owner)) {
    if (field.group) TagFields(*field.group, owner);
    BoundField(field, owner).Tag();
  }
}

bool HasRequiredFields(const Schema& schema, const ICodable& owner) {
  if (schema.IsChoice() && !FindChosenArm(schema, owner)) return false;
  return std::ranges::all_of(GetRowsInUse(schema, owner), [&](const Field& field) {
    // An optional field does not count against the value, even when it is present and invalid; its
    // own setter or decoder has to see to that.
    if (field.optional || field.form == Field::Form::step) return true;
    return field.group ? HasRequiredFields(*field.group, owner) : HoldsValidValue(field, owner);
  });
}

bool IsWholeCopy(const Schema& schema, const ICodable& source, const ICodable& copy) {
  // The source decides which rows are checked. A CHOICE whose copy lost its arm therefore fails on
  // the source's arm, and is not passed for having no rows.
  return std::ranges::all_of(GetRowsInUse(schema, source), [&](const Field& field) {
    if (field.group) return IsWholeCopy(*field.group, source, copy);
    if (!HoldsValidValue(field, source)) {
      // An invalid member, as a list that holds a value its property cannot take, is copied as it stands: no valid
      // flag tells a copy that lost a part of it, but the copy then differs from it.
      const BACnetObjectBase* from = BoundField(field, source).Get();
      const BACnetObjectBase* to = BoundField(field, copy).Get();
      // A field that the source lacks cannot be lost, so null on that side passes.
      return !from || (to && to->IsEqual(*from));
    }
    if (!HoldsValidValue(field, copy)) return false;
    // A member held by value keeps its valid flag through a copy that lost a part of it.
    const auto* from = dynamic_cast<const BACnetConstructed*>(BoundField(field, source).Get());
    const auto* to = dynamic_cast<const BACnetConstructed*>(BoundField(field, copy).Get());
    // For nested constructed values the check goes down into their own schemas; other values pass
    // on the valid flag alone.
    return !from || !to || IsWholeCopy(from->GetSchema(), *from, *to);
  });
}

const Field* FindChosenArm(const Schema& schema, const ICodable& owner) {
  // Where the owner keeps a choice octet, that octet alone decides, even if the arm it names holds
  // nothing valid. The cast is there because the accessor takes a mutable owner; the octet is only
  // read.
  if (schema.choiceOctet) return FindContextArm(schema, *schema.choiceOctet(const_cast<ICodable&>(owner)));
  for (const Field& arm : schema.arms) {
    // Without an octet the first arm present wins, so the order of the rows matters if more than
    // one is filled.
    if (BoundField(arm, owner).IsPresent()) return &arm;
  }
  return nullptr;
}

const Field* FindContextArm(const Schema& schema, uint8_t tagNumber) {
  for (const Field& arm : schema.arms) {
    // The form is compared as well, because the tag of an application row is a datatype: context
    // tag 4 must not match a row for application tag 4. A number without a context row gives null.
    if (arm.form == Field::Form::context && arm.tag == tagNumber) return &arm;
  }
  return nullptr;
}

}  // namespace codec
}  // namespace QVRBACnetStack
