/*
 * Runs an on/off light whose state follows the command at the active priority, or the relinquish
 * default when there is none. Commands change priority slots, and UpdateOutput then derives the
 * state and counts strikes, so a slot write must be followed by it. Warning commands may postpone
 * their action through the egress timer of the base class, which Tick advances. Property writes
 * and ticks compare the state before and after, and tell the host when it differs.
 */
#include "stack/objects/lighting/BACnetStackBinaryLightingOutput.h"

#include <algorithm>

#include "stack/database/BACnetDBDevice.h"
#include "stack/encoding/primitives/Primitives.h"
#include "stack/host/BACnetStackCallbacks.h"

namespace QVRBACnetStack {
namespace {

constexpr uint64_t kMillisecondsPerSecond = 1000;

BinaryLightingPV ToValue(bool on) { return on ? BinaryLightingPV::on : BinaryLightingPV::off; }

// A counter can only be set back to 0.
template <class Counter>
PropertyResult ResetCounter(const ObjectContext& context, const PropertyWrite& write, Counter& counter,
                            BACnetDateTime& timeOfReset) {
  // Type and value are both checked before the counter is touched, so a refused write leaves the
  // counter and its reset time alone.
  const auto* written = write.value.GetAs<BACnetPrimitiveUINT>();
  if (!written) return write.Refuse(ErrorCode::invalidDataType);
  if (written->GetValue() != 0) return write.Refuse(ErrorCode::valueOutOfRange);
  counter = 0;
  const std::optional<BACnetDateTime> now = context.GetLocalDateTime();
  // Without a local time the stamp is built from the device's last tick and the UTC offset.
  timeOfReset = now ? *now : BACnetDateTime(context.device.GetLastTickTime(), context.GetUtcOffset());
  return PropertyResult::served;
}

}  // namespace

BACnetStackBinaryLightingOutput::BACnetStackBinaryLightingOutput() : LightState("binary lighting output") {
  // Both reset times stay unspecified until a write of 0 stamps them.
  timeOfActiveTimeReset_.SetUnspecified();
  timeOfStrikeCountReset_.SetUnspecified();
}

// The output

bool BACnetStackBinaryLightingOutput::IsOnAt(uint8_t priority) const {
  const auto* command = GetCommand<BACnetPrimitiveENUM>(priority);
  // An empty slot falls back to the relinquish default, so the result is defined even when nothing
  // commands the light.
  return command ? BinaryLightingPV(command->GetValue()) == BinaryLightingPV::on : onByDefault_;
}

void BACnetStackBinaryLightingOutput::UpdateOutput() {
  const bool wasOn = std::exchange(on_, IsOnAt(GetActivePriority()));
  // Only a change from off to on is a strike; a new command that keeps the light on adds none. At
  // UINT32_MAX the count stays put instead of wrapping to 0.
  if (on_ && !wasOn && strikeCount_ != UINT32_MAX) ++strikeCount_;
}

bool BACnetStackBinaryLightingOutput::SetRelinquishDefault(BinaryLightingPV value) {
  if (value > BinaryLightingPV::on) {
    return Log().Error("binary lighting output relinquishDefault=[%u] must be off(0) or on(1)", unsigned(value));
  }
  onByDefault_ = value == BinaryLightingPV::on;
  // The first call sets on_ directly because UpdateOutput would count a strike. Starting with on
  // leaves strikeCount_ at 0; with no commands, a later off and then on makes it 1.
  if (std::exchange(initialised_, true)) {
    UpdateOutput();
  } else {
    on_ = IsOnAt(GetActivePriority());
  }
  return true;
}

bool BACnetStackBinaryLightingOutput::Loop(uint64_t elapsedMilliseconds) {
  const bool wasOn = on_;
  AdvanceEgress(elapsedMilliseconds);
  // The state at the end of the interval decides for all of it: if the light goes off during a
  // 1500 ms step, nothing is added.
  if (on_) activeMilliseconds_ += elapsedMilliseconds;
  return on_ != wasOn;
}

void BACnetStackBinaryLightingOutput::Tick(const ObjectContext& context, DeviceTick& tick) {
  // Polarity cannot change in Loop, so a change of on_ is also a change of the physical value sent
  // to the host.
  if (Loop(tick.GetElapsedMilliseconds())) TellHostOfValue(context);
}

void BACnetStackBinaryLightingOutput::TellHostOfValue(const ObjectContext& context) const {
  if (const auto& hook = context.callbacks.HookBinaryLightingOutputValue) {
    // The host gets the value with polarity applied: a light that is on with reverse polarity is
    // sent as off.
    hook(context.GetDeviceInstance(), context.GetInstance(), static_cast<uint8_t>(ToValue(GetPhysicalValue())));
  }
}

// Commands

bool BACnetStackBinaryLightingOutput::WritePresentValue(std::optional<BinaryLightingPV> value, uint8_t priority,
                                                        bool& blink, const CommandOrigin& origin) {
  // An empty optional compares less than any value, so a relinquish passes this range check.
  if (value > BinaryLightingPV::toggle) {
    return Log().Error("binary lighting output presentValue=[%u] is not a recognized BACnetBinaryLightingPV value",
                       unsigned(*value));
  }
  // Stop touches only the pending egress at this priority. It writes no slot, so the output and
  // the strike count stay as they are.
  if (value == BinaryLightingPV::stop) {
    CancelEgress(priority);
    return true;
  }

  // Comes before the new command, because the warning tests and toggle below read the output and
  // the slots that a finished action may have changed.
  CompleteEgress(priority);
  if (!value) return WriteArraySlotNull(priority, origin);
  switch (*value) {
    case BinaryLightingPV::warn:
      // A plain warn only raises the flag; no slot is written and no later action is scheduled.
      // Where no warning is due it still succeeds.
      blink = MayWarnAt(priority);
      return true;
    case BinaryLightingPV::warnOff:
      return WarnThen(WarnAction::writeOff, priority, blink, origin);
    case BinaryLightingPV::warnRelinquish:
      return WarnThen(WarnAction::relinquish, priority, blink, origin);
    case BinaryLightingPV::toggle:
      // Toggle inverts the resolved output, not the value in its own slot. When a higher priority
      // rules, it succeeds without storing anything.
      return IsOutranked(priority) || WriteArraySlotPV(priority, !on_, origin);
    default:
      // Only off and on get this far, so anything but on means off.
      return WriteArraySlotPV(priority, value == BinaryLightingPV::on, origin);
  }
}

// The occupants are warned only of an action that would leave them in the dark.
bool BACnetStackBinaryLightingOutput::WarnThen(WarnAction action, uint8_t priority, bool& blink,
                                               const CommandOrigin& origin) {
  // Relinquishing is judged by what would take over. If priority 8 holds the light on and the
  // default is also on, giving up 8 leaves it lit, so the slot is cleared at once without a blink.
  const bool goesDark = action == WarnAction::writeOff || !IsOnAt(GetActivePriorityWithout(priority));
  blink = goesDark && MayWarnAt(priority);
  // With a warning the action is handed to the egress timer; otherwise it takes effect now. Both
  // ways end in the same slot writes.
  return blink ? StartEgress(action, priority, origin) : CarryOut(action, priority, origin);
}

bool BACnetStackBinaryLightingOutput::CarryOut(WarnAction action, uint8_t priority, const CommandOrigin& origin) {
  return action == WarnAction::writeOff ? WriteArraySlotPV(priority, false, origin)
                                        : WriteArraySlotNull(priority, origin);
}

// A priority is checked where a slot is written: a stop or a warn writes none.
bool BACnetStackBinaryLightingOutput::WriteArraySlotPV(uint8_t priority, bool on, const CommandOrigin& origin) {
  if (!CheckPriority(priority)) return false;
  // A failed store returns before UpdateOutput, so neither the output nor the strike count moves.
  if (!StoreCommand(priority, TryMake<BACnetBinaryLightingPV>(ToValue(on)), origin)) return false;
  UpdateOutput();
  return true;
}

bool BACnetStackBinaryLightingOutput::WriteArraySlotNull(uint8_t priority, const CommandOrigin& origin) {
  if (!CheckPriority(priority)) return false;
  if (!StoreRelinquish(priority, origin)) return false;
  // Clearing a slot can also light the lamp, and count a strike, when the next command or the
  // default is on.
  UpdateOutput();
  return true;
}

// Properties

PropertyResult BACnetStackBinaryLightingOutput::ReadGenerated(const ObjectContext& context, const PropertyRead& read) {
  switch (read.property) {
    case PropertyId::relinquishDefault:
      return read.Answer<BACnetBinaryLightingPV>(ToValue(onByDefault_));
    case PropertyId::polarity:
      return read.Answer<BACnetPolarity>(polarity_);
    case PropertyId::feedbackValue:
      // Without feedback from the host the property is treated as absent, not as off.
      if (!feedback_) return read.Refuse(ErrorCode::unknownProperty);
      return read.Answer<BACnetBinaryLightingPV>(ToValue(*feedback_));
    case PropertyId::elapsedActiveTime:
      // Whole seconds, rounded down: 1999 ms reads as 1. The 64-bit count is capped at UINT32_MAX
      // before narrowing, which would otherwise wrap.
      return read.Answer<BACnetPrimitiveUINT>(
          static_cast<uint32_t>(std::min<uint64_t>(activeMilliseconds_ / kMillisecondsPerSecond, UINT32_MAX)));
    case PropertyId::timeOfActiveTimeReset:
      return read.AnswerCopyOf(timeOfActiveTimeReset_);
    case PropertyId::strikeCount:
      return read.Answer<BACnetPrimitiveUINT>(strikeCount_);
    case PropertyId::timeOfStrikeCountReset:
      return read.AnswerCopyOf(timeOfStrikeCountReset_);
    default:
      return LightState::ReadGenerated(context, read);
  }
}

PropertyResult BACnetStackBinaryLightingOutput::WriteGenerated(const ObjectContext& context,
                                                               const PropertyWrite& write) {
  // Comparing the physical value around the write covers every property at once: a new polarity
  // tells the host even though on_ is unchanged, while a command that changes nothing visible
  // stays quiet.
  const bool before = GetPhysicalValue();
  const PropertyResult result = ServeWrite(context, write);
  if (GetPhysicalValue() != before) TellHostOfValue(context);
  return result;
}

PropertyResult BACnetStackBinaryLightingOutput::ServeWrite(const ObjectContext& context, const PropertyWrite& write) {
  switch (write.property) {
    case PropertyId::presentValue:
      return ServePresentValueWrite(context, write);
    case PropertyId::relinquishDefault:
    case PropertyId::polarity:
      return ServeTwoStateWrite(write);
    case PropertyId::elapsedActiveTime:
      return ResetCounter(context, write, activeMilliseconds_, timeOfActiveTimeReset_);
    case PropertyId::strikeCount:
      return ResetCounter(context, write, strikeCount_, timeOfStrikeCountReset_);
    default:
      return LightState::WriteGenerated(context, write);
  }
}

// The checks of the written values are the device database's.
using WriteCheck = ReportsAs<"QVRBACnetStack::BACnetDBDevice::SetGeneratedPropertyValue">;

PropertyResult BACnetStackBinaryLightingOutput::ServePresentValueWrite(const ObjectContext& context,
                                                                       const PropertyWrite& write) {
  const auto* written = write.value.GetAs<BACnetPrimitiveENUM>();
  // Null is a legitimate value here and relinquishes the slot; other types are refused.
  if (!written && !write.value.GetAs<BACnetPrimitiveNULL>()) {
    return Error({write.error, WriteCheck()}, ErrorClass::property, ErrorCode::invalidDataType,
                 "binary lighting output presentValue write is not an Enumerated or Null value");
  }
  const auto value = written ? std::optional(BinaryLightingPV(written->GetValue())) : std::nullopt;
  bool blink = false;
  // Made before the command is applied, so running out of memory here leaves the light untouched.
  const std::optional<CommandOrigin> origin = CommandOrigin::Of(context, write);
  if (!origin) return AbortOutOfMemory({write.error, WriteCheck()});
  // The range is tested here first, so an unknown value is reported with the write's error and
  // does not reach the check in WritePresentValue. A refusal from within, such as a bad priority,
  // gets the same error code.
  if (value > BinaryLightingPV::toggle || !WritePresentValue(value, write.priority, blink, *origin)) {
    return Error({write.error, WriteCheck()}, ErrorClass::property, ErrorCode::valueOutOfRange,
                 "binary lighting output presentValue=[%u] is out of range", written ? written->GetValue() : 0);
  }
  const auto& hook = context.callbacks.HookBinaryLightingOutputWrite;
  // The host is asked to blink only once the command has been accepted, and is given the priority
  // that caused the warning.
  if (blink && hook) hook(context.GetDeviceInstance(), context.GetInstance(), write.priority);
  return PropertyResult::served;
}

// Polarity or Relinquish_Default.
PropertyResult BACnetStackBinaryLightingOutput::ServeTwoStateWrite(const PropertyWrite& write) {
  const auto* written = write.value.GetAs<BACnetPrimitiveENUM>();
  if (!written) return write.Refuse(ErrorCode::invalidDataType);
  // Both properties have just the values 0 and 1, so one limit serves them.
  if (written->GetValue() > 1) return write.Refuse(ErrorCode::valueOutOfRange);
  if (write.property == PropertyId::polarity) {
    polarity_ = Polarity(written->GetValue());
  } else {
    // The answer can be ignored: the only values SetRelinquishDefault refuses are those above 1,
    // already turned away.
    SetRelinquishDefault(BinaryLightingPV(written->GetValue()));
  }
  return PropertyResult::served;
}

}  // namespace QVRBACnetStack
