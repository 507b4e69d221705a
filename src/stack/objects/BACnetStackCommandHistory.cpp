/*
 * Keeps the source, the time and a running order number of the last write to each priority slot.
 * Both recording calls share one routine, which builds a complete slot aside and moves it in at
 * the end. The order number, not the time stamp, decides which write is the latest. Readers get
 * pointers into the slots themselves, so a later write to the same slot changes what they point
 * to.
 */
#include "stack/objects/BACnetStackCommandHistory.h"

#include <algorithm>

#include "stack/encoding/Allocation.h"

namespace QVRBACnetStack {

// The copies are made before the slot changes: when memory runs out for one, the slot stays as it was.
static bool CopyInto(BACnetValueSource& copy, const BACnetValueSource& source) {
  // Equal validity is the test, not validity: an invalid source may be copied as invalid, while a
  // valid one that arrives invalid counts as a failed copy.
  return TryAllocate([&] { copy = source; }) && copy.IsValid() == source.IsValid();
}

bool BACnetStackCommandHistory::RecordSlotRelinquish(uint8_t priority, const BACnetValueSource* source,
                                                     const BACnetTimeStamp* time) {
  return Record(priority, source, time, false);
}

bool BACnetStackCommandHistory::RecordSlotValue(uint8_t priority, const BACnetValueSource* source,
                                                const BACnetTimeStamp* time) {
  return Record(priority, source, time, true);
}

bool BACnetStackCommandHistory::Record(uint8_t priority, const BACnetValueSource* source, const BACnetTimeStamp* time,
                                       bool isValue) {
  if (!IsCommandPriority(priority)) return false;
  Slot written;
  if (source && !CopyInto(written.source, *source)) return false;
  // Kept apart from `source`, which SetSlotValueSource may replace later while it still checks the
  // writer against this one.
  if (isValue && !CopyInto(written.commandingSource, written.source)) return false;
  if (time && (!TryAllocate([&] { written.time = *time; }) || written.time.IsValid() != time->IsValid())) return false;
  // Counted only once the copies have succeeded. The first write gets 1, which leaves 0 to mean
  // never written.
  written.order = ++writeCount_;
  At(priority) = std::move(written);
  return true;
}

bool BACnetStackCommandHistory::ClearSlot(uint8_t priority) {
  if (!IsCommandPriority(priority)) return false;
  // The order falls back to 0 too, so a cleared slot no longer competes in GetLastCommandTime.
  At(priority) = Slot();
  return true;
}

bool BACnetStackCommandHistory::SetSlotValueSource(uint8_t priority, const BACnetValueSource& writer,
                                                   const BACnetValueSource& newSource) {
  if (!IsCommandPriority(priority) || !writer.IsValid() || writer.IsNone()) return false;
  Slot& slot = At(priority);
  if (!slot.commandingSource.IsValid() || !slot.commandingSource.IsEqual(writer)) return false;
  BACnetValueSource copy;
  if (!CopyInto(copy, newSource)) return false;
  slot.source = std::move(copy);
  return true;
}

const BACnetValueSource* BACnetStackCommandHistory::GetValueSource(uint8_t priority) const {
  return IsCommandPriority(priority) && At(priority).source.IsValid() ? &At(priority).source : nullptr;
}

const BACnetTimeStamp* BACnetStackCommandHistory::GetCommandTime(uint8_t priority) const {
  return IsCommandPriority(priority) && At(priority).time.IsValid() ? &At(priority).time : nullptr;
}

const BACnetTimeStamp* BACnetStackCommandHistory::GetLastCommandTime(uint8_t lowestPriority) const {
  // Priority 8 looks at slots 1 to 8; priority 0 is no command priority and looks at all 16.
  const auto considered = std::span(slots_).first(IsCommandPriority(lowestPriority) ? lowestPriority : slots_.size());
  // If nothing was written, all orders are 0 and the first slot, with its invalid time, gives
  // null. A latest write without a time also gives null, not the time of an older write.
  const Slot& latest = *std::ranges::max_element(considered, {}, &Slot::order);
  return latest.time.IsValid() ? &latest.time : nullptr;
}

}  // namespace QVRBACnetStack
