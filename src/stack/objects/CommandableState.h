#pragma once

#include "stack/objects/BACnetStackCommandHistory.h"
#include "stack/objects/StateRoles.h"
#include "stack/types/control/BACnetPriorityArray.h"

namespace QVRBACnetStack {

// Who wrote a command, and when. Either is invalid where it is unknown.
struct CommandOrigin {
  // None when memory runs out for the copy of the writer's source.
  static std::optional<CommandOrigin> Of(const ObjectContext& context, const PropertyWrite& write);

  BACnetValueSource source;
  BACnetTimeStamp time;
};

// The base of a state that keeps its object's priority array, and with it the command history.
class CommandableState : public ObjectState, public PriorityArrayKeeper, public ValueSourceKeeper {
 public:
  static constexpr uint8_t kNoActivePriority = 0;

  const BACnetPriorityArray& GetPriorityArray() const final { return slots_; }
  uint8_t GetActivePriority() const final { return activePriority_; }
  bool WriteValueSource(uint8_t priority, const BACnetValueSource& writer, const BACnetValueSource& source) final {
    return history_.SetSlotValueSource(priority, writer, source);
  }

  // The four properties of the command history.
  PropertyResult ReadGenerated(const ObjectContext& context, const PropertyRead& read) override;

 protected:
  // A NULL relinquishes. False, with nothing changed, for a priority outside 1 to 16 and for no value at all.
  bool WriteSlot(uint8_t priority, std::unique_ptr<BACnetObjectBase> value, const CommandOrigin& origin);
  // For a slot that the object relinquishes of its own accord.
  void ClearSlotHistory(uint8_t priority) { history_.ClearSlot(priority); }

  // Null for a relinquished slot, and for kNoActivePriority.
  template <class Primitive>
  const Primitive* GetCommand(uint8_t priority) const {
    return dynamic_cast<const Primitive*>(FindCommand(priority));
  }
  // The priority that would be active if this one were relinquished.
  uint8_t GetActivePriorityWithout(uint8_t priority) const;
  // A command at a higher priority stands above this one.
  bool IsOutranked(uint8_t priority) const {
    return activePriority_ != kNoActivePriority && activePriority_ < priority;
  }

 private:
  const BACnetObjectBase* FindCommand(uint8_t priority) const;

  BACnetPriorityArray slots_;
  BACnetStackCommandHistory history_;
  uint8_t activePriority_ = kNoActivePriority;
};

}  // namespace QVRBACnetStack
