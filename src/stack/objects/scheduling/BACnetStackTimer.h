#pragma once

#include <array>
#include <limits>

#include "stack/enums/ObjectEnums.h"
#include "stack/objects/scheduling/ReferenceWriter.h"
#include "stack/types/control/BACnetTimerStateChangeValue.h"
#include "stack/types/time/BACnetDateTime.h"

namespace QVRBACnetStack {

// A Timer object (clause 12.57): counts milliseconds down, and writes a value to other properties on each transition.
class BACnetStackTimer final : public ReferenceWriter {
 public:
  static constexpr ObjectType kObjectType = ObjectType::timer;

  BACnetStackTimer();
  // Idle, with every member as a new timer has it; `device` holds the timer, and keeps the references' bindings.
  void Reset(BACnetDBDevice& device);

  // Min_Pres_Value and Max_Pres_Value: the timeouts with which it may be started.
  bool SetTimeoutRange(uint32_t minimum, uint32_t maximum);
  // Only a primitive is ever written to the references.
  bool SetStateChangeValue(TimerTransition transition, BACnetTimerStateChangeValue value);
  // Null for what is no transition.
  const BACnetTimerStateChangeValue* GetStateChangeValue(TimerTransition transition) const;
  TimerTransition GetLastStateChange() const { return lastStateChange_; }

  // Without a whole date only the time of day advances. Unspecified when there is no such moment.
  static BACnetDateTime AddMilliseconds(const BACnetDateTime& start, uint32_t milliseconds);

  PropertyResult ReadGenerated(const ObjectContext& context, const PropertyRead& read) override;
  PropertyResult WriteGenerated(const ObjectContext& context, const PropertyWrite& write) override;
  void Tick(const ObjectContext& context, DeviceTick& tick) override;

 private:
  static constexpr uint32_t kResolution = 1;  // milliseconds
  static constexpr size_t kTransitionCount = static_cast<size_t>(TimerTransition::expiredToRunning);

  bool IsRunning() const { return state_ == TimerState::running; }
  bool IsTimeoutInRange(uint32_t timeout) const { return timeout >= minPresValue_ && timeout <= maxPresValue_; }
  BACnetDateTime GetExpirationTime(const ObjectContext& context) const;

  void Start(const ObjectContext& context, uint32_t timeout, const BACnetDateTime& now);
  // `cause` is forced-to-expired or running-to-expired.
  void Expire(const ObjectContext& context, TimerTransition cause, const BACnetDateTime& now);
  void Clear(const ObjectContext& context, const BACnetDateTime& now);
  void FireTimerTransition(const ObjectContext& context, TimerTransition transition, const BACnetDateTime& now);
  static const BACnetObjectBase* WrittenValueOf(const BACnetTimerStateChangeValue* entry);

  void ResetStateChangeValues(LogSite site = {});
  PropertyResult ReadStateChangeValues(const PropertyRead& read) const;
  PropertyResult ReadReferences(const PropertyRead& read) const;
  PropertyResult WritePresentValue(const ObjectContext& context, const PropertyWrite& write, const BACnetDateTime& now);
  PropertyResult WriteTimerRunning(const ObjectContext& context, const PropertyWrite& write, const BACnetDateTime& now);
  PropertyResult WriteTimerState(const ObjectContext& context, const PropertyWrite& write, const BACnetDateTime& now);
  PropertyResult WriteDefaultTimeout(const PropertyWrite& write);

  TimerState state_ = TimerState::idle;
  TimerTransition lastStateChange_ = TimerTransition::none;
  uint32_t presentValue_ = 0;  // milliseconds left; 0 unless running
  uint32_t initialTimeout_ = 0;
  uint32_t defaultTimeout_ = 0;
  uint32_t minPresValue_ = 0;
  uint32_t maxPresValue_ = std::numeric_limits<uint32_t>::max();
  BACnetDateTime updateTime_;
  BACnetDateTime expirationTime_;
  std::array<BACnetTimerStateChangeValue, kTransitionCount> stateChangeValues_;  // from transition 1 on
};

}  // namespace QVRBACnetStack
