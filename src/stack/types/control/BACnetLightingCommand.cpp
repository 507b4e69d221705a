/*
 * Describes the wire form of a lighting command and lets local code build one through setters. The
 * two ways in differ in strictness: each parameter setter refuses a value outside its range before
 * it touches a member, while the field table limits the priority alone. A caller that acts on a
 * decoded command therefore has AreFieldsInRange to judge the parameters its operation needs.
 * Storing a parameter does not mark the command valid; that is left to SetOperation.
 */
#include "stack/types/control/BACnetLightingCommand.h"

#include "stack/encoding/codec/Fields.h"
#include "stack/types/control/CommandPriority.h"
#include "stack/types/control/LightingRanges.h"

namespace QVRBACnetStack {

// BACnetLightingCommand ::= SEQUENCE {
//   operation [0] BACnetLightingOperation, target-level [1] REAL OPTIONAL, ramp-rate [2] REAL OPTIONAL,
//   step-increment [3] REAL OPTIONAL, fade-time [4] Unsigned OPTIONAL, priority [5] Unsigned (1..16) OPTIONAL }
constinit const Schema BACnetLightingCommand::kSchema{
    .name = "BACnetLightingCommand",
    .datatype = Datatype::lightingCommand,
    .rendersTags = false,
    .fields = {
        Context<&BACnetLightingCommand::operation_>(0, "Operation").LoggedAs("operation"),
        Context<&BACnetLightingCommand::targetLevel_>(1, "TargetLevel", "malformed optional target-level",
                                                      "Failed to encode target-level")
            .Optional(),
        Context<&BACnetLightingCommand::rampRate_>(2, "RampRate", "malformed optional ramp-rate",
                                                   "Failed to encode ramp-rate")
            .Optional(),
        Context<&BACnetLightingCommand::stepIncrement_>(3, "StepIncrement", "malformed optional step-increment",
                                                        "Failed to encode step-increment")
            .Optional(),
        Context<&BACnetLightingCommand::fadeTime_>(4, "FadeTime", "malformed optional fade-time",
                                                   "Failed to encode fade-time")
            .Optional(),
        Context<&BACnetLightingCommand::priority_>(5, "Priority", "malformed optional priority",
                                                   "Failed to encode priority")
            .Optional()
            .Within(kHighestCommandPriority, kLowestCommandPriority,
                    {"Decoded priority out of range", kValueOutOfRange}),
    }};

// The common end of the parameter setters. It checks nothing, so the caller must have tested the
// value first. It cannot fail, so false from a parameter setter means the range was refused.
template <class Primitive, class Value>
bool BACnetLightingCommand::Store(Primitive& member, Value value) {
  member.SetValue(value);
  TagMembers();
  return true;
}

// Does not look at the parameters, so a command can be valid while one that its operation needs is
// absent.
bool BACnetLightingCommand::SetOperation(LightingOperation operation) {
  operation_.SetValue(operation);
  return MarkValid();
}

bool BACnetLightingCommand::SetTargetLevel(float percent) {
  // A level of 100.5 is refused, and a level set earlier stays in place.
  if (!kLightingLevels.Contains(percent)) return Log().Error("target-level %f out of range 0.0..100.0", percent);
  return Store(targetLevel_, percent);
}

bool BACnetLightingCommand::SetRampRate(float percentPerSecond) {
  // The range starts at 0.1, so a rate of zero is refused although a target level of zero is
  // accepted.
  if (!kLightingRampRates.Contains(percentPerSecond))
    return Log().Error("ramp-rate %f out of range 0.1..100.0", percentPerSecond);
  return Store(rampRate_, percentPerSecond);
}

bool BACnetLightingCommand::SetStepIncrement(float percent) {
  // The increment is positive for steps down as well, because the operation carries the direction.
  if (!kLightingStepIncrements.Contains(percent))
    return Log().Error("step-increment %f out of range 0.1..100.0", percent);
  return Store(stepIncrement_, percent);
}

bool BACnetLightingCommand::SetFadeTime(uint32_t milliseconds) {
  // The upper limit is one day: 24 * 60 * 60 * 1000 = 86400000 ms.
  if (!kFadeTimes.Contains(milliseconds)) return Log().Error("fade-time %u out of range 100..86400000", milliseconds);
  return Store(fadeTime_, milliseconds);
}

bool BACnetLightingCommand::SetPriority(uint32_t priority) {
  // The highest priority is the smallest number, so the highest is printed as the lower bound.
  // Both 0 and 17 are refused.
  if (!IsCommandPriority(priority)) {
    return Log().Error("priority %u out of range %u..%u", priority, kHighestCommandPriority, kLowestCommandPriority);
  }
  return Store(priority_, priority);
}

// Picks the parameters by operation and ignores the rest: rampTo with a fade-time of 5 passes if
// its level and rate do. The priority is not looked at here.
bool BACnetLightingCommand::AreFieldsInRange() const {
  switch (GetOperation()) {
    case LightingOperation::fadeTo:
      return kLightingLevels.Admits(targetLevel_) && kFadeTimes.Admits(fadeTime_);
    case LightingOperation::rampTo:
      return kLightingLevels.Admits(targetLevel_) && kLightingRampRates.Admits(rampRate_);
    case LightingOperation::stepUp:
    case LightingOperation::stepDown:
    case LightingOperation::stepOn:
    case LightingOperation::stepOff:
      return kLightingStepIncrements.Admits(stepIncrement_);
    default:
      // Operations not listed above have no parameter judged, so true does not say that the
      // operation itself is a known one.
      return true;
  }
}

}  // namespace QVRBACnetStack
