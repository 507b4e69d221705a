#include "stack/objects/CommandableState.h"

#include "stack/database/generated/CommandProperties.h"
#include "stack/objects/BACnetStackObjectHelpers.h"

namespace QVRBACnetStack {

CommandOrigin CommandOrigin::Of(const ObjectContext& context, const PropertyWrite& write) {
  if (!write.source) return {};
  return {*write.source, GetCommandTime(context, write.source)};
}

PropertyResult CommandableState::ReadGenerated(const ObjectContext&, const PropertyRead& read) {
  return BACnetStackObjectHelpers::GetCommandHistoryProperty(read, history_, activePriority_);
}

bool CommandableState::WriteSlot(uint8_t priority, std::unique_ptr<BACnetObjectBase> value,
                                 const CommandOrigin& origin) {
  if (!value || !IsCommandPriority(priority) ||
      !slots_.SetPriorityValueAndTakeControl(std::move(value), priority - kHighestCommandPriority)) {
    return false;
  }
  activePriority_ = GetActivePriorityWithout(kNoActivePriority);
  return FindCommand(priority) ? history_.RecordSlotValue(priority, &origin.source, &origin.time)
                               : history_.RecordSlotRelinquish(priority, &origin.source, &origin.time);
}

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
