#pragma once

#include "stack/objects/CommandableState.h"

namespace QVRBACnetStack {

// What the two kinds of lighting output share: after a blink that warns the occupants, a light may stay on for
// Egress_Time before it is switched off or relinquished (clauses 12.54.6.2 and 12.55.4.1).
class LightState : public CommandableState {
 public:
  bool IsEgressActive() const { return pendingWarn_.has_value(); }

  PropertyResult ReadGenerated(const ObjectContext& context, const PropertyRead& read) override;
  PropertyResult WriteGenerated(const ObjectContext& context, const PropertyWrite& write) override;

 protected:
  enum class WarnAction : uint8_t { writeOff, relinquish };

  // `kind` names the output in the log.
  explicit LightState(const char* kind) : kind_(kind) {}

  // Logs a priority that has no slot. The lines of these three report under the caller: the output's own write.
  bool CheckPriority(uint32_t priority, LogSite site = {}) const;
  // `value` is null when memory ran out.
  bool StoreCommand(uint8_t priority, std::unique_ptr<BACnetObjectBase> value, const CommandOrigin& origin,
                    LogSite site = {});
  bool StoreRelinquish(uint8_t priority, const CommandOrigin& origin, LogSite site = {});

  bool IsBlinkWarnEnabled() const { return blinkWarnEnable_; }
  // False, with nothing waiting, when memory cannot copy who commanded the action.
  bool StartEgress(WarnAction action, uint8_t priority, const CommandOrigin& origin);
  // A write at `priority` has come: an action that waits at that or a lower one is carried out now.
  void CompleteEgress(uint8_t priority);
  // Drops an action that waits at just this priority.
  void CancelEgress(uint8_t priority);
  // True when the time ran out, and the action was carried out.
  bool AdvanceEgress(uint64_t milliseconds);

  virtual bool CarryOut(WarnAction action, uint8_t priority, const CommandOrigin& origin) = 0;

 private:
  struct PendingWarn {
    WarnAction action;
    uint8_t priority;
    uint64_t remainingMilliseconds;
    CommandOrigin origin;
  };

  void EndEgress();

  const char* kind_;
  bool blinkWarnEnable_ = false;
  uint32_t egressTime_ = 0;  // seconds
  std::optional<PendingWarn> pendingWarn_;
};

}  // namespace QVRBACnetStack
