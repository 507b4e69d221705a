/*
 * Turns commands in a priority array into a timed door value and raises an alarm when the door
 * stays open after relocking. A write fills or empties a slot, and ApplyPresentValue then
 * withdraws an outranked pulse, follows a changed value and times the pulse, in that order. Tick
 * moves the same timers on, ends a pulse by emptying its slot and applying the value again, and
 * only then watches the open door. The state of the door and its lock is not stored here but asked
 * of the host whenever it is needed.
 */
#include "stack/objects/access/BACnetStackAccessDoor.h"

#include <algorithm>

#include "stack/database/ReadOwnProperty.h"
#include "stack/encoding/primitives/Primitives.h"
#include "stack/enums/EventEnums.h"
#include "stack/host/BACnetStackCallbacks.h"
#include "stack/objects/BACnetStackObjectHelpers.h"
#include "stack/objects/DeviceTick.h"

namespace QVRBACnetStack {
namespace {

// 64 bits wide, so that a product with a 32-bit setting can't overflow: 4294967295 tenths become
// 429496729500 milliseconds.
constexpr uint64_t kMillisecondsPerTenth = 100;

bool IsPulse(DoorValue value) { return value == DoorValue::pulseUnlock || value == DoorValue::extendedPulseUnlock; }

// A door without a contact counts as closed.
bool IsClosed(std::optional<DoorStatus> status) { return status == DoorStatus::closed || status == DoorStatus::unused; }

}  // namespace

// Empty when there is no callback or the callback returns false. The callback's error code is
// dropped, so callers can tell only an answer from none.
template <class Enum>
static std::optional<Enum> AskHost(const ObjectContext& context, PropertyId property) {
  uint32_t value = 0;
  ErrorCode ignored = ErrorCode::success;
  const auto& callback = context.callbacks.CallbackGetPropertyEnum;
  if (!callback || !callback(context.AddressOf(property), value, ignored)) return std::nullopt;
  return Enum{value};
}

// Members are initialized in the order of their declaration, so settings_ must stay declared
// before lastValue_, and lastValue_ before releasedValue_. Starting from the relinquish default
// means that a first command equal to it counts as no change.
BACnetStackAccessDoor::BACnetStackAccessDoor(AccessDoorSettings settings)
    : settings_(std::move(settings)), lastValue_(settings_.relinquishDefault), releasedValue_(lastValue_) {}

// Commands

DoorValue BACnetStackAccessDoor::GetPresentValue() const {
  // There is no command to point to while no slot holds a value, and the relinquish default then
  // stands in.
  const auto* command = GetCommand<BACnetPrimitiveENUM>(GetActivePriority());
  return command ? DoorValue{command->GetValue()} : settings_.relinquishDefault;
}

bool BACnetStackAccessDoor::WritePresentValue(std::optional<DoorValue> value, uint8_t priority,
                                              const CommandOrigin& origin) {
  if (!IsCommandPriority(priority)) return Log().Error("access door priority=[%u] is out of range", priority);
  // An empty optional orders below every value, so a relinquish passes this check.
  if (value > DoorValue::extendedPulseUnlock) {
    return Log().Error("access door presentValue=[%u] is not a recognized BACnetDoorValue value",
                       static_cast<unsigned>(*value));
  }
  // A pulse below a higher command is written as Null. With lock standing at priority 5, a
  // pulseUnlock at 8 empties slot 8, whatever it held, and still returns true.
  const bool relinquishes = !value || (IsPulse(*value) && IsOutranked(priority));
  if (!(relinquishes ? WriteArraySlotNull(priority, origin) : WriteArraySlotValue(priority, *value, origin))) {
    return false;
  }
  // Reached only after the slot has changed, so a failed write leaves the timers and the followed
  // value as they were.
  ApplyPresentValue();
  return true;
}

// Each slot write checks its priority, as the Present_Value write does before it chooses one.
bool BACnetStackAccessDoor::WriteArraySlotValue(uint8_t priority, DoorValue value, const CommandOrigin& origin) {
  if (!IsCommandPriority(priority)) return Log().Error("access door priority=[%u] is out of range", priority);
  return WriteSlot(priority, TryMake<BACnetDoorValue>(value), origin) ||
         Log().Error("out of memory when writing the access door priority array");
}

bool BACnetStackAccessDoor::WriteArraySlotNull(uint8_t priority, const CommandOrigin& origin) {
  if (!IsCommandPriority(priority)) return Log().Error("access door priority=[%u] is out of range", priority);
  return WriteSlot(priority, TryMake<BACnetPrimitiveNULL>(), origin) ||
         Log().Error("out of memory when relinquishing the access door priority array");
}

// A pulse that ends or gives way is no command of its own: its slot keeps no history, so that the commands that stand
// tell the time and the source.
bool BACnetStackAccessDoor::RelinquishWithoutCommand(uint8_t priority) {
  // The slot is emptied first, so that a failure leaves its history alone.
  if (!WriteArraySlotNull(priority, {})) return false;
  ClearSlotHistory(priority);
  return true;
}

// Has to run after a slot changes, since the timers follow the array only through here.
void BACnetStackAccessDoor::ApplyPresentValue() {
  // Left in its slot, a pre-empted pulse would unlock the door whenever the higher command goes.
  if (pulse_ && IsOutranked(pulse_->priority)) RelinquishWithoutCommand(pulse_->priority);

  // Read after the withdrawal above, so that the value already reflects the slots that remain.
  const DoorValue value = GetPresentValue();
  // Only a change is followed: repeating lock on a locked door doesn't start the open-too-long
  // time again.
  if (value != lastValue_) FollowPresentValue(value);
  // Called even when the value is unchanged, because its priority may differ. A pulseUnlock at 6
  // over one at 8 withdraws the older pulse, leaves the value as it was and still starts a full
  // pulse time.
  TimePulse(value);
}

void BACnetStackAccessDoor::FollowPresentValue(DoorValue value) {
  lastValue_ = value;
  openTooLongTimer_.Stop();
  // Only a pulse that starts from a released lock is delayed. One that follows unlock or another
  // released pulse takes effect at once, as does a plain unlock.
  if (IsPulse(value) && releasedValue_ == DoorValue::lock && settings_.unlockDelayTime != 0) {
    // Changing from one pulse to the other during the delay doesn't prolong it. releasedValue_
    // stays at lock until the delay is over.
    if (!unlockDelay_.IsRunning()) unlockDelay_.Start(settings_.unlockDelayTime * kMillisecondsPerTenth);
    return;
  }
  unlockDelay_.Stop();
  releasedValue_ = value;
  // The one place where this timer starts: the watch begins when the value returns to lock. A
  // setting of 300 gives 30000 milliseconds.
  if (value == DoorValue::lock) openTooLongTimer_.Start(settings_.openTooLongTime * kMillisecondsPerTenth);
}

// The same pulse at the same priority keeps its running time.
void BACnetStackAccessDoor::TimePulse(DoorValue value) {
  const Pulse pulse{GetActivePriority(), value};
  // A pulse that comes from the relinquish default occupies no slot that could be emptied at its
  // end, so it isn't timed.
  if (!IsPulse(value) || pulse.priority == kNoActivePriority) {
    pulse_.reset();
    pulseTimer_.Stop();
  } else if (pulse_ != pulse) {
    pulse_ = pulse;
    const uint32_t tenths = value == DoorValue::pulseUnlock ? settings_.pulseTime : settings_.extendedPulseTime;
    // Started even while the unlock delay runs. AdvancePulse leaves this timer untouched until the
    // delay has ended, so the pulse loses none of its time.
    pulseTimer_.Start(tenths * kMillisecondsPerTenth);
  }
}

bool BACnetStackAccessDoor::SetDoorAlarmState(DoorAlarmState state) {
  if (state > DoorAlarmState::egressOpen) {
    return Log().Error("access door doorAlarmState=[%u] is out of range", static_cast<unsigned>(state));
  }
  // A masked state is accepted and stored as normal, replacing the state before it, so the caller
  // gets true either way.
  alarmState_ = std::ranges::count(settings_.maskedAlarmValues, state) != 0 ? DoorAlarmState::normal : state;
  return true;
}

// Time

void BACnetStackAccessDoor::Tick(const ObjectContext& context, DeviceTick& tick) {
  const auto status = AskHost<DoorStatus>(context, PropertyId::doorStatus);
  const bool outOfService = context.IsOutOfServiceAtHost();
  // Taken before the timers move, because the steps below change the value and the alarm state
  // without reporting them.
  const DoorValue valueBefore = GetPresentValue();
  const DoorAlarmState alarmStateBefore = alarmState_;

  // The pulse goes first: its end may bring the value back to lock and so start the timer that
  // WatchOpenDoor advances.
  AdvancePulse(tick.GetElapsedMilliseconds());
  WatchOpenDoor(tick.GetElapsedMilliseconds(), status, outOfService);

  const bool alarmStateChanged = alarmState_ != alarmStateBefore;
  if (GetPresentValue() != valueBefore) context.Report(PropertyId::presentValue);
  if (alarmStateChanged) context.ReportIfEnabled(PropertyId::doorAlarmState);
}

// The pulse time begins where the unlock delay ends.
void BACnetStackAccessDoor::AdvancePulse(uint64_t elapsed) {
  if (unlockDelay_.IsRunning()) {
    const std::optional<uint64_t> rest = unlockDelay_.Advance(elapsed);
    // Tests for presence, not for zero: a delay that ends exactly with the tick leaves a rest of 0
    // and still counts as over.
    if (!rest) return;
    // Only what the delay left over counts toward the pulse. With a delay of 2 tenths and a pulse
    // of 5, a tick of 300 milliseconds uses 200 for the delay and 100 for the pulse, which then
    // has 400 to go.
    elapsed = *rest;
    releasedValue_ = GetPresentValue();
  }
  if (!pulse_ || !pulseTimer_.Advance(elapsed)) return;
  if (!RelinquishWithoutCommand(pulse_->priority)) {
    ReportsAs<"QVRBACnetStack::BACnetStackAccessDoor::Tick">().Error(
        "access door pulse-expiry relinquish at priority [%u] failed - retrying next tick", pulse_->priority);
    // A zero time runs out at the next advance. pulse_ is kept, so that the retry still knows
    // which slot to empty.
    pulseTimer_.Start(0);
    return;
  }
  // Cleared before the value is applied, or ApplyPresentValue would treat the emptied slot as a
  // pulse still running.
  pulse_.reset();
  ApplyPresentValue();
}

void BACnetStackAccessDoor::WatchOpenDoor(uint64_t elapsed, std::optional<DoorStatus> status, bool outOfService) {
  // A missing status stops the timer too. Since only a return to lock starts it, a door that opens
  // later isn't timed.
  if (status != DoorStatus::opened) openTooLongTimer_.Stop();
  if (openTooLongTimer_.Advance(elapsed)) SetDoorAlarmState(DoorAlarmState::doorOpenTooLong);
  // Clearing needs a definite answer that the door is closed or has no contact; without a status
  // the alarm stays. Other alarm states are left alone, and so is this one while the door is out
  // of service.
  if (!outOfService && alarmState_ == DoorAlarmState::doorOpenTooLong && IsClosed(status)) {
    alarmState_ = DoorAlarmState::normal;
  }
}

// Properties

PropertyResult BACnetStackAccessDoor::ReadGenerated(const ObjectContext& context, const PropertyRead& read) {
  switch (read.property) {
    case PropertyId::relinquishDefault:
      return read.Answer<BACnetDoorValue>(settings_.relinquishDefault);
    case PropertyId::doorAlarmState:
      return read.Answer<BACnetDoorAlarmState>(alarmState_);
    case PropertyId::doorPulseTime:
      return read.Answer<BACnetPrimitiveUINT>(settings_.pulseTime);
    case PropertyId::doorExtendedPulseTime:
      return read.Answer<BACnetPrimitiveUINT>(settings_.extendedPulseTime);
    case PropertyId::doorUnlockDelayTime:
      return read.Answer<BACnetPrimitiveUINT>(settings_.unlockDelayTime);
    case PropertyId::doorOpenTooLongTime:
      return read.Answer<BACnetPrimitiveUINT>(settings_.openTooLongTime);
    case PropertyId::doorMembers:
      return BACnetStackObjectHelpers::GetArrayProperty(read, settings_.doorMembers);
    case PropertyId::maskedAlarmValues:
      return BACnetStackObjectHelpers::GetArrayPropertyAs<BACnetDoorAlarmState>(read, settings_.maskedAlarmValues);
    case PropertyId::securedStatus:
      return read.Answer<BACnetDoorSecuredStatus>(DeriveSecuredStatus(context));
    default:
      return CommandableState::ReadGenerated(context, read);
  }
}

// Clause 12.26.14.
DoorSecuredStatus BACnetStackAccessDoor::DeriveSecuredStatus(const ObjectContext& context) const {
  const auto doorStatus = AskHost<DoorStatus>(context, PropertyId::doorStatus);
  // Missing answers are dealt with before the conditions are weighed, so an open door whose lock
  // status can't be had is unknown, not unsecured.
  if (!doorStatus) return DoorSecuredStatus::unknown;
  // A door without the Lock_Status property is treated like one whose lock reports unused, which
  // doesn't keep it from being secured.
  const std::optional<LockStatus> lockStatus = context.IsEnabled(PropertyId::lockStatus)
                                                   ? AskHost<LockStatus>(context, PropertyId::lockStatus)
                                                   : LockStatus::unused;
  if (!lockStatus) return DoorSecuredStatus::unknown;
  const auto eventState = ReadOwnPropertyAs<BACnetPrimitiveENUM>(context, PropertyId::eventState);
  if (!eventState) return DoorSecuredStatus::unknown;

  // All conditions must hold together. A single masked alarm value makes even a closed and locked
  // door unsecured.
  const bool secured = EventState{eventState->GetValue()} == EventState::normal &&
                       settings_.maskedAlarmValues.empty() && IsClosed(doorStatus) &&
                       GetPresentValue() == DoorValue::lock &&
                       (lockStatus == LockStatus::locked || lockStatus == LockStatus::unused);
  return secured ? DoorSecuredStatus::secured : DoorSecuredStatus::unsecured;
}

PropertyResult BACnetStackAccessDoor::WriteGenerated(const ObjectContext& context, const PropertyWrite& write) {
  if (write.property == PropertyId::presentValue) return WriteCommand(context, write);
  if (write.property == PropertyId::doorAlarmState) return WriteAlarmState(context, write);
  return PropertyResult::declined;
}

// The checks of a door's writes are the device database's.
using WriteCheck = ReportsAs<"QVRBACnetStack::BACnetDBDevice::SetGeneratedPropertyValue">;

PropertyResult BACnetStackAccessDoor::WriteCommand(const ObjectContext& context, const PropertyWrite& write) {
  // Stays empty for a Null, which WritePresentValue takes as a relinquish.
  std::optional<DoorValue> value;
  if (const auto* written = write.value.GetAs<BACnetPrimitiveENUM>()) {
    value = DoorValue{written->GetValue()};
  } else if (!write.value.GetAs<BACnetPrimitiveNULL>()) {
    return Error({write.error, WriteCheck()}, ErrorClass::property, ErrorCode::invalidDataType,
                 "access door presentValue write is not an Enumerated or Null value");
  }
  const std::optional<CommandOrigin> origin = CommandOrigin::Of(context, write);
  if (!origin) return AbortOutOfMemory({write.error, WriteCheck()});
  // The range is tested here as well, so that a bad value is logged once, with this write's own
  // check site, and never reaches the slots.
  if (value > DoorValue::extendedPulseUnlock || !WritePresentValue(value, write.priority, *origin)) {
    return Error({write.error, WriteCheck()}, ErrorClass::property, ErrorCode::valueOutOfRange,
                 "access door presentValue=[%u] is out of range",
                 static_cast<unsigned>(value.value_or(DoorValue::lock)));
  }
  return PropertyResult::served;
}

PropertyResult BACnetStackAccessDoor::WriteAlarmState(const ObjectContext& context, const PropertyWrite& write) {
  const auto* written = write.value.GetAs<BACnetPrimitiveENUM>();
  if (!written) {
    return Error({write.error, WriteCheck()}, ErrorClass::property, ErrorCode::invalidDataType,
                 "access door doorAlarmState write is not an Enumerated value");
  }
  if (!SetDoorAlarmState(DoorAlarmState{written->GetValue()})) return write.Refuse(ErrorCode::valueOutOfRange);
  // Reported after any accepted write, also when masking turned the written state into normal.
  context.Report(PropertyId::doorAlarmState);
  return PropertyResult::served;
}

}  // namespace QVRBACnetStack
