#include "stack/objects/BACnetStackCommandHistory.h"

#include <algorithm>

namespace QVRBACnetStack {

bool BACnetStackCommandHistory::RecordSlotRelinquish(uint8_t priority, const BACnetValueSource* source,
                                                     const BACnetTimeStamp* time) {
  if (!IsCommandPriority(priority)) return false;
  Slot& slot = At(priority);
  slot.source = source ? *source : BACnetValueSource();
  slot.commandingSource.Reset();
  slot.time = time ? *time : BACnetTimeStamp();
  slot.order = ++writeCount_;
  return true;
}

bool BACnetStackCommandHistory::RecordSlotValue(uint8_t priority, const BACnetValueSource* source,
                                                const BACnetTimeStamp* time) {
  if (!RecordSlotRelinquish(priority, source, time)) return false;
  At(priority).commandingSource = At(priority).source;
  return true;
}

bool BACnetStackCommandHistory::ClearSlot(uint8_t priority) {
  if (!IsCommandPriority(priority)) return false;
  At(priority) = Slot();
  return true;
}

bool BACnetStackCommandHistory::SetSlotValueSource(uint8_t priority, const BACnetValueSource& writer,
                                                   const BACnetValueSource& newSource) {
  if (!IsCommandPriority(priority) || !writer.IsValid() || writer.IsNone()) return false;
  Slot& slot = At(priority);
  if (!slot.commandingSource.IsValid() || !slot.commandingSource.IsEqual(writer)) return false;
  slot.source = newSource;
  return true;
}

const BACnetValueSource* BACnetStackCommandHistory::GetValueSource(uint8_t priority) const {
  return IsCommandPriority(priority) && At(priority).source.IsValid() ? &At(priority).source : nullptr;
}

const BACnetTimeStamp* BACnetStackCommandHistory::GetCommandTime(uint8_t priority) const {
  return IsCommandPriority(priority) && At(priority).time.IsValid() ? &At(priority).time : nullptr;
}

const BACnetTimeStamp* BACnetStackCommandHistory::GetLastCommandTime(uint8_t lowestPriority) const {
  const auto considered = std::span(slots_).first(IsCommandPriority(lowestPriority) ? lowestPriority : slots_.size());
  const Slot& latest = *std::ranges::max_element(considered, {}, &Slot::order);
  return latest.time.IsValid() ? &latest.time : nullptr;
}

}  // namespace QVRBACnetStack
