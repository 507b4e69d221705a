/*
 * Runs an object's priority array and its command history as one unit. A write goes into the array
 * first, then into the history, and is taken back if the history cannot record it; last, the
 * active priority is worked out afresh. Reads of the history properties use that stored priority,
 * so whatever changes a slot must go through WriteSlot to keep the three in step.
 */
#include "stack/objects/CommandableState.h"

#include "stack/database/generated/CommandProperties.h"
#include "stack/encoding/Allocation.h"
#include "stack/encoding/primitives/BACnetPrimitiveNULL.h"
#include "stack/objects/BACnetStackObjectHelpers.h"

namespace QVRBACnetStack {

std::optional<CommandOrigin> CommandOrigin::Of(const ObjectContext& context, const PropertyWrite& write) {
  std::optional<CommandOrigin> origin;
  const bool isCopied = TryAllocate([&] {
    origin.emplace();
    // A write without a source gives an origin with both fields unknown, which is a success and
    // not a lack of memory.
    if (!write.source) return;
    origin->source = *write.source;
    origin->time = GetCommandTime(context, write.source);
  });
  // A copy can fail in two ways: the allocation fails, or a valid source arrives as an invalid
  // one.
  if (!isCopied || (write.source && write.source->IsValid() && !origin->source.IsValid())) return std::nullopt;
  return origin;
}

PropertyResult CommandableState::ReadGenerated(const ObjectContext&, const PropertyRead& read) {
  return BACnetStackObjectHelpers::GetCommandHistoryProperty(read, history_, activePriority_);
}

bool CommandableState::WriteSlot(uint8_t priority, std::unique_ptr<BACnetObjectBase> value,
                                 const CommandOrigin& origin) {
  if (!value || !IsCommandPriority(priority)) return false;
  const size_t index = priority - kHighestCommandPriority;
  // What the slot held, put back when memory runs out for the history, so that a failed write changes nothing.
  const BACnetObjectBase* held = slots_.GetPriorityValue(index);
  // Cloned before the slot is overwritten. A slot that held nothing is backed up as a NULL, which
  // puts it back as relinquished.
  std::unique_ptr<BACnetObjectBase> before = held ? held->Clone() : TryMake<BACnetPrimitiveNULL>();
  if (!before || !slots_.SetPriorityValueAndTakeControl(std::move(value), index)) return false;
  // FindCommand looks at the slot just written, so a NULL value is recorded as a relinquish.
  const bool isRecorded = FindCommand(priority) ? history_.RecordSlotValue(priority, &origin.source, &origin.time)
                                                : history_.RecordSlotRelinquish(priority, &origin.source, &origin.time);
  if (!isRecorded) {
    slots_.SetPriorityValueAndTakeControl(std::move(before), index);
    return false;
  }
  // No slot has priority 0, so passing it leaves none out of the search.
  activePriority_ = GetActivePriorityWithout(kNoActivePriority);
  return true;
}

// Searches from the highest priority down. With commands at 8 and 16, leaving out 8 gives 16, and
// leaving out 16 gives 8.
uint8_t CommandableState::GetActivePriorityWithout(uint8_t priority) const {
  for (uint8_t other = kHighestCommandPriority; other <= kLowestCommandPriority; ++other) {
    if (other != priority && FindCommand(other)) return other;
  }
  return kNoActivePriority;
}

const BACnetObjectBase* CommandableState::FindCommand(uint8_t priority) const {
  if (!IsCommandPriority(priority)) return nullptr;
  const BACnetObjectBase* value = slots_.GetPriorityValue(priority - kHighestCommandPriority);
  return value && value->GetDatatype() != Datatype::null ? value : nullptr;
}

}  // namespace QVRBACnetStack
