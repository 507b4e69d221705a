#pragma once

#include <array>

#include "stack/types/control/BACnetValueSource.h"
#include "stack/types/control/CommandPriority.h"
#include "stack/types/time/BACnetTimeStamp.h"

namespace QVRBACnetStack {

// Who last wrote each slot of a commandable object's priority array, and when (clause 19.5). Every operation refuses
// a priority outside 1 to 16.
class BACnetStackCommandHistory {
 public:
  void Reset() { *this = {}; }

  // A source or time that is null or invalid is recorded as unknown. False, with the slot as it was, also when memory
  // runs out for its copy.
  bool RecordSlotValue(uint8_t priority, const BACnetValueSource* source, const BACnetTimeStamp* time);
  bool RecordSlotRelinquish(uint8_t priority, const BACnetValueSource* source, const BACnetTimeStamp* time);
  bool ClearSlot(uint8_t priority);
  // Only the source whose command stands in the slot may say that it acted for another.
  bool SetSlotValueSource(uint8_t priority, const BACnetValueSource& writer, const BACnetValueSource& newSource);

  // Null where it is unknown.
  const BACnetValueSource* GetValueSource(uint8_t priority) const;
  const BACnetTimeStamp* GetCommandTime(uint8_t priority) const;
  // Of the latest write at `lowestPriority` or a higher one; at any priority when that is none.
  const BACnetTimeStamp* GetLastCommandTime(uint8_t lowestPriority) const;

 private:
  bool Record(uint8_t priority, const BACnetValueSource* source, const BACnetTimeStamp* time, bool isValue);

  struct Slot {
    BACnetValueSource source;
    BACnetValueSource commandingSource;  // invalid after a relinquish
    BACnetTimeStamp time;
    uint64_t order = 0;  // 0 for never written
  };

  Slot& At(uint8_t priority) { return slots_[priority - kHighestCommandPriority]; }
  const Slot& At(uint8_t priority) const { return slots_[priority - kHighestCommandPriority]; }

  std::array<Slot, kLowestCommandPriority> slots_;
  uint64_t writeCount_ = 0;
};

}  // namespace QVRBACnetStack
