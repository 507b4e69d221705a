// How the level follows the priority array.

#include "stack/objects/lighting/BACnetStackLightingOutput.h"

#include <algorithm>

#include "stack/enums/EventEnums.h"
#include "stack/host/BACnetStackCallbacks.h"
#include "stack/objects/DeviceTick.h"

namespace QVRBACnetStack {
namespace {

// A transition to Relinquish_Default yields to a command at any priority.
constexpr uint8_t kRelinquishDefaultPriority = kLowestCommandPriority + 1;

// Manual and automatic life safety.
constexpr bool IsLifeSafetyPriority(uint8_t priority) { return priority == 1 || priority == 2; }

}  // namespace

BACnetStackLightingOutput::BACnetStackLightingOutput() : LightState("lighting output") {
  // Lighting_Command reads as operation none until a command has been accepted, since
  // ApplyLightingCommand refuses none itself and stores a command only on success.
  lightingCommand_.SetOperation(LightingOperation::none);
}

float BACnetStackLightingOutput::GetLevelAt(uint8_t priority) const {
  // A slot without a REAL gives the relinquish default. GetEffectiveValue counts on this when no
  // priority is active.
  const auto* level = GetCommand<BACnetPrimitiveREAL>(priority);
  return level ? level->GetValue() : relinquishDefault_;
}

uint8_t BACnetStackLightingOutput::GetTransitionPriority() const {
  return GetActivePriority() == kNoActivePriority ? kRelinquishDefaultPriority : GetActivePriority();
}

LightingInProgress BACnetStackLightingOutput::GetInProgress() const {
  // An active trim hides the state of the transition, so a fade that runs while the effective
  // value is trimmed still reads as trimActive.
  return IsTrimActive() ? LightingInProgress::trimActive : transition_.GetProgress();
}

Reliability BACnetStackLightingOutput::GetOwnReliability(const ObjectContext&) const {
  return HasConfigurationError() ? Reliability::configurationError : Reliability::noFaultDetected;
}

// Trims

float BACnetStackLightingOutput::ClampToTrims(float level) const {
  // The active priority decides, not the priority of the command being handled, so the same level
  // can be clamped before a slot write and unclamped after it.
  return IsLifeSafetyPriority(GetActivePriority()) ? level : trims_.Clamp(level);
}

void BACnetStackLightingOutput::SetTrim(void (LightTrims::*set)(float), float level) {
  // Must be read before the trim changes, because GetTrackingValue clamps by the trims and would
  // already give the new level.
  const float previous = GetTrackingValue();
  (trims_.*set)(level);
  StartTrimFade(previous);
}

void BACnetStackLightingOutput::StartTrimFade(float previousTrackingValue) {
  // A fade needs a trimmed effective value and a visible change. With the light at 90, lowering
  // the high end to 80 fades from 90, while lowering it to 95 leaves 90 untrimmed and ends any
  // fade.
  if (IsTrimActive() && ClampToTrims(transition_.GetLevel()) != previousTrackingValue) {
    trims_.StartFade(previousTrackingValue);
  } else {
    trims_.StopFade();
  }
}

// The effective value

// A priority is checked where a slot is written: a warn writes none.
bool BACnetStackLightingOutput::WriteArraySlotReal(uint8_t priority, float level, const CommandOrigin& origin) {
  if (!CheckPriority(priority)) return false;
  // Both are noted before the slot is stored, since NoteSlotWritten can tell only by comparison
  // whether the write took effect.
  const float previousValue = GetEffectiveValue();
  const uint8_t previousPriority = GetActivePriority();
  if (!StoreCommand(priority, TryMake<BACnetPrimitiveREAL>(level), origin)) return false;
  NoteSlotWritten(previousValue, previousPriority);
  return true;
}

bool BACnetStackLightingOutput::WriteArraySlotNull(uint8_t priority, const CommandOrigin& origin) {
  if (!CheckPriority(priority)) return false;
  const float previousValue = GetEffectiveValue();
  const uint8_t previousPriority = GetActivePriority();
  if (!StoreRelinquish(priority, origin)) return false;
  NoteSlotWritten(previousValue, previousPriority);
  return true;
}

void BACnetStackLightingOutput::NoteSlotWritten(float previousValue, uint8_t previousPriority) {
  // The active priority counts even when the value stays equal, because a change to or from life
  // safety switches the trims off or on. A write that is outranked alters neither and lets the
  // fade go on.
  if (GetEffectiveValue() != previousValue || GetActivePriority() != previousPriority) trims_.StopFade();
  RememberOnValue();
}

void BACnetStackLightingOutput::RememberOnValue() {
  // Off never gets in here, so restoreOn and toggleRestore have a level that is on to return to.
  if (GetEffectiveValue() >= kMinOnLevel) lastOnValue_ = GetEffectiveValue();
}

bool BACnetStackLightingOutput::CarryOut(WarnAction action, uint8_t priority, const CommandOrigin& origin) {
  return action == WarnAction::writeOff ? WriteArraySlotReal(priority, kOffLevel, origin)
                                        : WriteArraySlotNull(priority, origin);
}

void BACnetStackLightingOutput::SetRelinquishDefault(float level) {
  relinquishDefault_ = level;
  RememberOnValue();
  // No fade or ramp starts here: a light at rest jumps, and a running transition keeps its course.
  SettleUnlessMoving();
}

// Transitions

// To the effective value, in the way that the Transition property names.
void BACnetStackLightingOutput::StartTransition(uint8_t priority, float from) {
  // The start level is clamped again because the active priority, and with it the use of the
  // trims, may have changed since it was noted.
  switch (transitionKind_) {
    case LightingTransition::fade:
      return transition_.StartFade(priority, ClampToTrims(from), GetEffectiveValue(), defaultFadeTime_);
    case LightingTransition::ramp:
      return transition_.StartRamp(priority, ClampToTrims(from), GetEffectiveValue(), defaultRampRate_);
    case LightingTransition::none:
      return transition_.JumpTo(GetEffectiveValue());
  }
}

void BACnetStackLightingOutput::FollowEffectiveValue(uint8_t priority, const Before& before, bool force) {
  // `force` serves a transition that the command stopped midway: the effective value may be
  // unchanged, yet the level has not reached it.
  if (!transition_.IsRunning() && (force || GetEffectiveValue() != before.effectiveValue)) {
    StartTransition(priority, before.trackingValue);
  }
  SettleUnlessMoving();
}

void BACnetStackLightingOutput::SettleUnlessMoving() {
  if (!transition_.IsRunning()) transition_.JumpTo(GetEffectiveValue());
}

bool BACnetStackLightingOutput::Loop(uint64_t elapsedMilliseconds) {
  const uint64_t elapsed = std::min<uint64_t>(elapsedMilliseconds, UINT32_MAX);
  // Noted before the egress advances, since its end may write a slot and FollowEffectiveValue must
  // see the difference.
  const Before before = Note();
  AdvanceEgress(elapsed);
  // While a transition runs it is only advanced. Once it has ended, the next call takes the other
  // branch and settles on the effective value.
  if (transition_.IsRunning()) {
    transition_.Advance(elapsed);
  } else {
    FollowEffectiveValue(GetTransitionPriority(), before, /*force=*/false);
  }
  trims_.AdvanceFade(elapsed);

  // Against the last report, so that a level which a write has set at once is reported too.
  const float level = GetTrackingValue();
  return std::exchange(reportedTrackingValue_, level) != level;
}

void BACnetStackLightingOutput::Tick(const ObjectContext& context, DeviceTick& tick) {
  const auto& hook = context.callbacks.HookLightingOutputValue;
  // Loop stands first so that time advances even when no hook is set.
  if (Loop(tick.GetElapsedMilliseconds()) && hook) {
    hook(context.GetDeviceInstance(), context.GetInstance(), GetTrackingValue());
  }
}

}  // namespace QVRBACnetStack
