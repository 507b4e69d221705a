#pragma once

#include "stack/encoding/codec/Schema.h"

namespace QVRBACnetStack {
inline namespace codec {

// A row of a schema together with the object that holds its value. It hides how the value is held.
class BoundField {
 public:
  // One accessor serves reading and writing; only the codec's own writing operations call Create, Clear and Tag.
  BoundField(const Field& field, const ICodable& owner) : field_(field), owner_(const_cast<ICodable&>(owner)) {}

  // Null for an empty std::optional or Owned, an arm that is not chosen, and a row without a value.
  BACnetObjectBase* Get() const;
  // Whether an optional field or an arm counts as being there.
  bool IsPresent() const;
  // As Get, but null for an optional field that is absent.
  BACnetObjectBase* GetInUse() const { return field_.optional && !IsPresent() ? nullptr : Get(); }

  // An empty value to decode into; null when memory runs out or `applicationTag` names no primitive.
  BACnetObjectBase* Create(uint8_t applicationTag = Field::kAnyTag) const;
  void Clear() const;
  // Gives the value the row's context tag number, or takes away one that it was copied or decoded with. The schema is
  // the one source of a member's tag: the codec calls this whenever it resets or decodes a value, and for every member
  // when a setter takes BACnetConstructed::TagMembers.
  void Tag() const;

 private:
  BACnetObjectBase* GetArm() const;
  uint8_t GetChoiceNumber() const;

  const Field& field_;
  ICodable& owner_;
};

}  // namespace codec
}  // namespace QVRBACnetStack
