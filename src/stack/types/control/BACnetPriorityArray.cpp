/*
 * Keeps the sixteen slots of a priority array and codes them back to back, with no count and no
 * enclosing tag. Position alone tells the priority, so Encode writes something for every slot and
 * Decode needs all sixteen. The array has a valid flag of its own beside the state of its slots:
 * storing one value sets it, and Decode sets it after the last slot. A decode or copy that fails
 * part way resets the flag and the slots together.
 */
#include "stack/types/control/BACnetPriorityArray.h"

#include <algorithm>

#include "stack/encoding/Failure.h"
#include "stack/encoding/codec/FieldReader.h"
#include "stack/encoding/codec/FieldWriter.h"
#include "stack/encoding/primitives/BACnetPrimitiveNULL.h"
#include "stack/encoding/rendering/RenderElementList.h"
#include "stack/encoding/rendering/RenderedText.h"

namespace QVRBACnetStack {
namespace {

// Encode and GetMinimumMemoryCount both go through here, so the octets counted agree with those
// written. The NULL is static because a reference to it is returned. With one REAL of 5 octets and
// fifteen empty slots of 1 octet, the encoded array takes 20.
const BACnetObjectBase& AsEncoded(const BACnetPriorityValue& slot) {
  static const BACnetPrimitiveNULL kNull;
  if (slot.GetValue()) return slot;
  return kNull;
}

// An empty slot is encoded as NULL and comes back holding one. The first test keeps an array equal
// to its own decoded copy.
bool AreSlotsEqual(const BACnetPriorityValue& left, const BACnetPriorityValue& right) {
  return (left.IsRelinquished() && right.IsRelinquished()) || left.IsEqual(right);
}

}  // namespace

BACnetPriorityArray& BACnetPriorityArray::operator=(const BACnetPriorityArray& other) {
  // Without this test, Reset would empty the source before it is read.
  if (this == &other) return *this;
  Reset();
  for (size_t index = 0; index < kSlotCount; ++index) {
    const BACnetObjectBase* value = other.slots_[index].GetValue();
    // Empty source slots are skipped, as Reset has already emptied the target. A clone that comes
    // back null is refused by the slot and ends the copy.
    if (!value || slots_[index].SetPriorityValueAndTakeControl(value->Clone())) continue;
    Log().Error("failed to copy the priority value at index=[%zu]", index);
    // A partial copy could lack the value in force and let a lower priority win.
    Reset();
    return *this;
  }
  // Filling the slots directly does not touch the array's flag, so it is copied by itself.
  SetValid(other.IsValid());
  return *this;
}

// The pointer is taken by value, so a refused object is destroyed rather than handed back.
bool BACnetPriorityArray::SetPriorityValueAndTakeControl(std::unique_ptr<BACnetObjectBase> value, size_t index) {
  if (!value) return Log().Error("priority value does not exist");
  if (index >= kSlotCount) return Log().Error("priority is out of range");
  if (!slots_[index].SetPriorityValueAndTakeControl(std::move(value))) return false;
  SetValid(true);
  return true;
}

const BACnetObjectBase* BACnetPriorityArray::GetPriorityValue(size_t index) const {
  // The caller gets null here as for an empty slot; the log tells them apart.
  if (index >= kSlotCount) return Log().Error("priority is out of range");
  return slots_[index].GetValue();
}

const BACnetObjectBase* BACnetPriorityArray::GetHighestPriorityValue() const {
  // Slots lie in order of priority, so the first one not relinquished wins. If index 0 holds NULL,
  // index 7 holds 21.5 and index 15 holds 18.0, the result is 21.5.
  const auto slot = std::ranges::find_if_not(slots_, &BACnetPriorityValue::IsRelinquished);
  return slot == slots_.end() ? nullptr : slot->GetValue();
}

size_t BACnetPriorityArray::Decode(Octets input, BACnetStackErrorContainer& error) {
  Reset();
  if (input.empty()) return Reject(error, RejectReason::other, "Invalid parameters");
  FieldReader reader(input, error);
  for (size_t index = 0; index < kSlotCount; ++index) {
    if (reader.Read(slots_[index])) continue;
    Reset();
    return Log().Error("error occurred during decode of priority value at index=[%zu]", index);
  }
  SetValid(true);
  // Input after the sixteenth value is left alone, and the count tells the caller where to go on.
  return reader.GetUsed();
}

size_t BACnetPriorityArray::Encode(MutableOctets output, BACnetStackErrorContainer& error) const {
  if (output.empty()) return AbortOutOfSpace(error);
  if (!IsValid()) return Abort(error, AbortReason::other, "Invalid BACnetPriorityArray object");
  FieldWriter writer(output, error);
  for (size_t index = 0; index < kSlotCount; ++index) {
    if (!writer.Write(AsEncoded(slots_[index]))) {
      return Log().Error("error occurred during encode of priority value at index=[%zu]", index);
    }
  }
  return writer.GetUsed();
}

size_t BACnetPriorityArray::GetMinimumMemoryCount() const {
  size_t count = 0;
  for (const BACnetPriorityValue& slot : slots_) count += AsEncoded(slot).GetMinimumMemoryCount();
  return count;
}

// Compares slots, not the valid flags.
bool BACnetPriorityArray::IsEqual(const BACnetObjectBase& other) const {
  const auto* array = dynamic_cast<const BACnetPriorityArray*>(&other);
  return array && std::ranges::equal(slots_, array->slots_, AreSlotsEqual);
}

void BACnetPriorityArray::Reset() {
  BACnetObjectBase::Reset();
  for (BACnetPriorityValue& slot : slots_) slot.Reset();
}

bool BACnetPriorityArray::GetElements(RenderElementList& elements) const {
  return RenderedParts([&]() -> bool {
    uint16_t priority = kHighestCommandPriority;
    // Numbers the slots from 1 to 16, one above their index.
    for (const BACnetPriorityValue& slot : slots_) {
      if (!elements.AddElement(slot, "", priority++, "priority")) return false;
    }
    return true;
  });
}

bool BACnetPriorityArray::GetAttributes(RenderAttributes& attributes) const {
  return RenderedAttributes(attributes, [&](RenderAttributes& added) -> bool {
    added["count"] = std::to_string(kSlotCount);
    return true;
  });
}

}  // namespace QVRBACnetStack
