#pragma once

#include "stack/encoding/codec/BACnetChoice.h"

namespace QVRBACnetStack {

// One slot of a priority array: a primitive (NULL when relinquished), a date-time, or a container of anything else.
// An empty slot is invalid.
class BACnetPriorityValue : public Constructed<BACnetPriorityValue, BACnetChoice> {
 public:
  static const Schema kSchema;

  BACnetPriorityValue() = default;
  // A held value that cannot be cloned is told in the priority value's words, in a plain copy as in a Clone.
  BACnetPriorityValue(const BACnetPriorityValue& other) { *this = other; }
  BACnetPriorityValue& operator=(const BACnetPriorityValue& other);
  BACnetPriorityValue(BACnetPriorityValue&&) noexcept = default;
  BACnetPriorityValue& operator=(BACnetPriorityValue&&) noexcept = default;

  // Refuses null and every other datatype; the slot then stays as it was.
  bool SetPriorityValueAndTakeControl(std::unique_ptr<BACnetObjectBase> value);

  // Null, and Datatype::none, for an empty slot.
  const BACnetObjectBase* GetValue() const { return GetArm(); }
  Datatype GetValueDatatype() const { return GetArm() ? GetArm()->GetDatatype() : Datatype::none; }
  // Empty, or NULL.
  bool IsRelinquished() const { return !GetArm() || GetValueDatatype() == Datatype::null; }

  // A copy for which memory ran out is empty, and so invalid.
  bool IsValid() const override { return BACnetChoice::IsValid() && GetArm(); }
  bool GetElements(RenderElementList& elements) const override;
};

}  // namespace QVRBACnetStack
