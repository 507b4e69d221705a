#pragma once

#include <array>

#include "stack/types/control/BACnetPriorityValue.h"
#include "stack/types/control/CommandPriority.h"

namespace QVRBACnetStack {

// The 16 slots of a commandable property (clause 19.2). Index 0 is priority 1. An empty slot counts as, and encodes as,
// a NULL.
class BACnetPriorityArray : public Cloneable<BACnetPriorityArray> {
 public:
  static constexpr size_t kSlotCount = kLowestCommandPriority;

  BACnetPriorityArray() = default;
  // When memory runs out the copy is empty and invalid.
  BACnetPriorityArray(const BACnetPriorityArray& other) : Cloneable() { *this = other; }
  BACnetPriorityArray& operator=(const BACnetPriorityArray& other);

  bool SetPriorityValueAndTakeControl(std::unique_ptr<BACnetObjectBase> value, size_t index);
  // Null for an empty slot.
  const BACnetObjectBase* GetPriorityValue(size_t index) const;
  // The value in force; null when every slot is relinquished.
  const BACnetObjectBase* GetHighestPriorityValue() const;

  size_t Decode(Octets input, BACnetStackErrorContainer& error) override;
  size_t Encode(MutableOctets output, BACnetStackErrorContainer& error) const override;
  Datatype GetDatatype() const override { return Datatype::priorityArray; }
  size_t GetMinimumMemoryCount() const override;
  bool IsEqual(const BACnetObjectBase& other) const override;
  void Reset() override;
  std::string GetTypeName() const override { return "PriorityArray"; }
  bool GetElements(RenderElementList& elements) const override;
  bool GetAttributes(RenderAttributes& attributes) const override;

 private:
  std::array<BACnetPriorityValue, kSlotCount> slots_;
};

}  // namespace QVRBACnetStack
