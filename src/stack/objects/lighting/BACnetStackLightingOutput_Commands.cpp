// What Present_Value and Lighting_Command tell the light to do (clauses 12.54.4 and 12.54.6).

#include <algorithm>

#include "stack/objects/lighting/BACnetStackLightingOutput.h"
#include "stack/types/control/LightingRanges.h"

namespace QVRBACnetStack {
namespace {

using enum LightingOperation;

// Values above toggleDefault but below this range are refused. Those inside it are accepted and
// recorded, but write no slot of their own.
constexpr ParameterRange<uint32_t> kProprietaryOperations{256, 65535};

// The operation for which a special value of Present_Value stands.
std::optional<LightingOperation> FindSpecialOperation(float value) {
  constexpr std::pair<float, LightingOperation> kSpecialValues[] = {
      {-1.0f, warn},      {-2.0f, warnRelinquish}, {-3.0f, warnOff},       {-4.0f, restoreOn},
      {-5.0f, defaultOn}, {-6.0f, toggleRestore},  {-7.0f, toggleDefault},
  };
  // The match is exact: -2.0 is warnRelinquish, while -2.5 matches nothing and is left to the
  // range check in WritePresentValue.
  for (const auto& [special, operation] : kSpecialValues) {
    if (value == special) return operation;
  }
  return std::nullopt;
}

// Relies on the step operations being consecutive in the enumeration, from stepUp to stepOff.
bool IsStep(LightingOperation operation) { return operation >= stepUp && operation <= stepOff; }

// Only step-on switches a light on, and only step-off switches it off. Nothing when the step changes nothing.
std::optional<float> GetLevelAfterStep(LightingOperation step, float level, float increment) {
  // From off, step-on goes to kMinOnLevel whatever the increment is.
  if (level <= kOffLevel) return step == stepOn ? std::optional(kMinOnLevel) : std::nullopt;
  if (step == stepUp || step == stepOn) return std::min(level + increment, kFullLevel);
  // Step-off needs the light to stand exactly at kMinOnLevel. From 3 with an increment of 5 the
  // result of -2 is held at kMinOnLevel, and only the next step-off switches off.
  if (step == stepOff && level == kMinOnLevel) return kOffLevel;
  return std::max(level - increment, kMinOnLevel);
}

}  // namespace

// Present_Value

bool BACnetStackLightingOutput::WritePresentValue(std::optional<float> value, uint8_t priority, bool& blink,
                                                  const CommandOrigin& origin) {
  const std::optional<LightingOperation> special = value ? FindSpecialOperation(*value) : std::nullopt;
  // Refused before the egress or the transition is touched, so that a bad value leaves the light
  // as it was.
  if (value && !special && !kLightingLevels.Contains(*value)) return false;

  // Note() has to come before CompleteEgress, which may write a slot. The later comparison then
  // covers both the ended warning and this write.
  Command command{priority, origin, blink, Note()};
  // A warning pending at this priority or a less important one is carried out first, so that its
  // action cannot later overwrite the value written now.
  CompleteEgress(priority);
  if (!special) return WriteLevel(value, command);
  command.stoppedTransition = transition_.YieldTo(priority);
  return ExecuteSwitching(*special, command);
}

bool BACnetStackLightingOutput::WriteLevel(std::optional<float> level, const Command& command) {
  // An empty optional compares as less than a number, so a relinquish passes through unchanged. A
  // level between off and kMinOnLevel is raised to the latter.
  if (level > kOffLevel) level = std::max(*level, kMinOnLevel);
  const bool written = level ? WriteArraySlotReal(command.priority, *level, command.origin)
                             : WriteArraySlotNull(command.priority, command.origin);
  if (!written) return false;
  // YieldTo is called first so that it runs on every write. If it stopped a transition, a new one
  // is needed even when the effective value is the same, or the level would stay midway.
  if (transition_.YieldTo(command.priority) || GetEffectiveValue() != command.before.effectiveValue) {
    // A relinquish hands control to another slot or to the default, so the transition runs at the
    // priority that now governs.
    StartTransition(level ? command.priority : GetTransitionPriority(), command.before.trackingValue);
  }
  return true;
}

// Lighting_Command

bool BACnetStackLightingOutput::ApplyLightingCommand(const BACnetLightingCommand& written, bool& blink,
                                                     const CommandOrigin& origin) {
  const LightingOperation operation = written.GetOperation();
  if (operation > toggleDefault && !kProprietaryOperations.Contains(uint32_t(operation))) {
    return Log().Error("Lighting_Command operation=[%u] is not defined", unsigned(operation));
  }
  const Parameters parameters = GetParameters(written);
  // The priority is checked while it still has 32 bits: narrowed first, 257 would become 1 and
  // pass as the highest priority.
  if (!IsCommandPriority(parameters.priority) || !AreParametersUsable(written, parameters)) return false;

  Command command{static_cast<uint8_t>(parameters.priority), origin, blink, Note()};
  if (!Execute(operation, parameters, command)) return false;
  // Stored only after success, so a refused command leaves the previous one readable.
  lightingCommand_ = written;
  return true;
}

BACnetStackLightingOutput::Parameters BACnetStackLightingOutput::GetParameters(
    const BACnetLightingCommand& command) const {
  // The target level has no default. AreParametersUsable asks HasTargetLevel before a fade or ramp
  // may use it.
  return {.priority = command.HasPriority() ? command.GetPriority() : defaultPriority_,
          .targetLevel = command.GetTargetLevel(),
          .fadeTime = command.HasFadeTime() ? command.GetFadeTime() : defaultFadeTime_,
          .rampRate = command.HasRampRate() ? command.GetRampRate() : defaultRampRate_,
          .stepIncrement = command.HasStepIncrement() ? command.GetStepIncrement() : defaultStepIncrement_};
}

bool BACnetStackLightingOutput::AreParametersUsable(const BACnetLightingCommand& command,
                                                    const Parameters& parameters) {
  const LightingOperation operation = command.GetOperation();
  // Only the parameters that an operation uses are checked: a fade-to with an unusable ramp rate
  // is accepted, and a stop needs nothing beyond a valid priority.
  const bool hasTarget = command.HasTargetLevel() && kLightingLevels.Contains(parameters.targetLevel);
  if (operation == fadeTo) return hasTarget && kFadeTimes.Contains(parameters.fadeTime);
  if (operation == rampTo) return hasTarget && kLightingRampRates.Contains(parameters.rampRate);
  if (IsStep(operation)) return kLightingStepIncrements.Contains(parameters.stepIncrement);
  return operation != none;
}

bool BACnetStackLightingOutput::Execute(LightingOperation operation, const Parameters& parameters, Command& command) {
  // Stop must come before CompleteEgress, which would carry out the very action that a stop is to
  // cancel.
  if (operation == stop) return Stop(command);

  CompleteEgress(command.priority);
  // Without a transition, the result of an ended warning applies at once, so a fade, ramp or step
  // starts from that new level. With fade or ramp configured, it starts from the level still
  // shown.
  if (transitionKind_ == LightingTransition::none && GetEffectiveValue() != command.before.effectiveValue) {
    SettleUnlessMoving();
  }
  // A move does not yield here. It replaces the running transition only after its slot is written
  // and found active, so an outranked or failed move disturbs nothing.
  if (operation == fadeTo || operation == rampTo) return MoveTo(operation, parameters, command);
  command.stoppedTransition = transition_.YieldTo(command.priority);
  return IsStep(operation) ? Step(operation, parameters.stepIncrement, command) : ExecuteSwitching(operation, command);
}

bool BACnetStackLightingOutput::Stop(const Command& command) {
  if (transition_.IsRunningAt(command.priority)) {
    // Freezes the light by making the level it has reached its command: a fade from 20 to 80
    // stopped at 50 writes 50. The write precedes YieldTo, so if it fails the transition keeps
    // running.
    if (!WriteArraySlotReal(command.priority, GetTrackingValue(), command.origin)) return false;
    transition_.YieldTo(command.priority);
  }
  // A warning pending at this priority is dropped without its action, even if no transition was
  // running.
  CancelEgress(command.priority);
  return true;
}

bool BACnetStackLightingOutput::MoveTo(LightingOperation operation, const Parameters& parameters,
                                       const Command& command) {
  // Read before the write, which may end a trim fade and so change the tracking value. The clamp
  // below then uses the priority active after the write.
  const float level = GetTrackingValue();
  if (!WriteArraySlotReal(command.priority, parameters.targetLevel, command.origin)) return false;
  // An outranked command still succeeds: its slot keeps the target, but the light does not move.
  if (command.priority != GetActivePriority()) return true;
  // The operation picks fade or ramp here, and transitionKind_ plays no part.
  if (operation == fadeTo) {
    transition_.StartFade(command.priority, ClampToTrims(level), parameters.targetLevel, parameters.fadeTime);
  } else {
    transition_.StartRamp(command.priority, ClampToTrims(level), parameters.targetLevel, parameters.rampRate);
  }
  return true;
}

bool BACnetStackLightingOutput::Step(LightingOperation operation, float increment, const Command& command) {
  // Steps count from the level the light shows, not from the slot: during a fade to 80 that has
  // reached 50, step-up by 5 gives 55.
  const std::optional<float> level = GetLevelAfterStep(operation, GetTrackingValue(), increment);
  if (!level) {
    // Execute may already have stopped a transition, so a step without effect still has to bring
    // the level to the effective value.
    SettleUnlessMoving();
    return true;
  }
  if (!WriteArraySlotReal(command.priority, *level, command.origin)) return false;
  // A step takes effect at once even when the Transition property names fade or ramp.
  if (command.priority == GetActivePriority()) transition_.JumpTo(*level);
  return true;
}

// The operations that both properties have

bool BACnetStackLightingOutput::ExecuteSwitching(LightingOperation operation, const Command& command) {
  switch (operation) {
    case warnOff:
      return WarnThen(WarnAction::writeOff, command);
    case warnRelinquish:
      return WarnThen(WarnAction::relinquish, command);
    case restoreOn:
      return SwitchTo(lastOnValue_, command);
    case defaultOn:
      return SwitchTo(defaultOnValue_, command);
    case toggleRestore:
      return Toggle(lastOnValue_, command);
    case toggleDefault:
      return Toggle(defaultOnValue_, command);
    default:  // a warning alone, or a proprietary operation: neither writes a slot
      // Assigned rather than only raised, so a proprietary operation clears it. A transition that
      // the command stopped is not resumed: unless an ended warning changed the effective value,
      // the level jumps to it.
      command.blink = operation == warn && MayWarnAt(command.priority);
      FollowEffectiveValue(GetTransitionPriority(), command.before, /*force=*/false);
      return true;
  }
}

bool BACnetStackLightingOutput::SwitchTo(float level, const Command& command) {
  if (!WriteArraySlotReal(command.priority, level, command.origin)) return false;
  // Forced after a stopped transition, so that switching to the value already in force still
  // finishes the movement.
  FollowEffectiveValue(command.priority, command.before, command.stoppedTransition);
  return true;
}

bool BACnetStackLightingOutput::Toggle(float onLevel, const Command& command) {
  // An outranked toggle is accepted but writes nothing. The effective value decides, not the
  // visible level: a light still fading from 60 to off counts as off and is switched on.
  return IsOutranked(command.priority) || SwitchTo(GetEffectiveValue() > kOffLevel ? kOffLevel : onLevel, command);
}

bool BACnetStackLightingOutput::MayWarnAt(uint8_t priority) const {
  // A warning at any priority but the active one would announce a change that does not reach the
  // light.
  return IsBlinkWarnEnabled() && priority == GetActivePriority() && GetEffectiveValue() > kOffLevel;
}

// The occupants are warned only of an action that would leave them in the dark.
bool BACnetStackLightingOutput::WarnThen(WarnAction action, const Command& command) {
  // For a relinquish, the level that would take over is looked up. Relinquishing priority 8 while
  // priority 16 holds 50 leaves the light on, so there is no blink and the slot is cleared at
  // once.
  const bool goesDark =
      action == WarnAction::writeOff || GetLevelAt(GetActivePriorityWithout(command.priority)) <= kOffLevel;
  command.blink = goesDark && MayWarnAt(command.priority);
  // With a blink, the action waits for the end of the egress period and the slot keeps its value
  // until then.
  if (command.blink ? !StartEgress(action, command.priority, command.origin)
                    : !CarryOut(action, command.priority, command.origin)) {
    return false;
  }
  // During the egress a stopped transition is not restarted. The light settles on its effective
  // value and stays lit while the occupants leave.
  FollowEffectiveValue(GetTransitionPriority(), command.before, command.stoppedTransition && !command.blink);
  return true;
}

}  // namespace QVRBACnetStack
