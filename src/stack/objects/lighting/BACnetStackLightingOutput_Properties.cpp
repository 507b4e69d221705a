/*
 * Answers property reads and writes for the lighting output, turning datatype and range failures
 * into protocol errors. A read or write enters through a switch on the property, and what the
 * switch does not know goes on to LightState. Writes that can move the light go through the
 * command, trim or relinquish default methods, while plain settings are stored directly and affect
 * only later operations. The host is told of a blink only after the command that asked for it has
 * succeeded.
 */
#include <algorithm>

#include "stack/database/BACnetDBDevice.h"
#include "stack/encoding/primitives/Primitives.h"
#include "stack/enums/EventEnums.h"
#include "stack/host/BACnetStackCallbacks.h"
#include "stack/objects/lighting/BACnetStackLightingOutput.h"
#include "stack/types/control/LightingRanges.h"

namespace QVRBACnetStack {
namespace {

// Excludes off: trims, the default on value and the actual range must all be levels at which the
// light is on.
constexpr ParameterRange<float> kOnLevels{kMinOnLevel, kFullLevel};
// Zero is allowed here, with the same upper bound as the other fade times.
constexpr ParameterRange<uint32_t> kTrimFadeTimes{0, kFadeTimes.most};
constexpr ParameterRange<uint32_t> kPriorities{kHighestCommandPriority, kLowestCommandPriority};
// Keeps the cast to LightingTransition within the enumeration, on the assumption that none is its
// lowest value and ramp its highest.
constexpr ParameterRange<uint32_t> kTransitions{uint32_t(LightingTransition::none), uint32_t(LightingTransition::ramp)};
// Reserved for minimum on and off times (clause 19.2.3).
constexpr uint32_t kMinimumOnOffPriority = 6;

// Hands the written value to `take`. One of another datatype counts as out of range.
template <class Primitive, class Number, class Take>
PropertyResult TakeWithin(const PropertyWrite& write, ParameterRange<Number> range, Take take) {
  // The datatype test comes first, since GetAs gives null for another type and the range check
  // reads through the pointer.
  const auto* written = write.value.GetAs<Primitive>();
  if (!written || !range.Contains(written->GetValue())) return write.Refuse(ErrorCode::valueOutOfRange);
  take(written->GetValue());
  return PropertyResult::served;
}

template <class Primitive, class Number>
PropertyResult StoreWithin(const PropertyWrite& write, ParameterRange<Number> range, Number& setting) {
  // The setting is assigned only after both checks, so a refused write keeps the old value. It
  // must have exactly the number type of the range, since both deduce `Number`.
  return TakeWithin<Primitive>(write, range, [&](Number value) { setting = value; });
}

void TellOfBlink(const ObjectContext& context, uint32_t priority) {
  if (const auto& hook = context.callbacks.HookLightingOutputWrite) {
    // The narrowing loses nothing: callers come here only after the command has been accepted with
    // a valid priority.
    hook(context.GetDeviceInstance(), context.GetInstance(), static_cast<uint8_t>(priority));
  }
}

}  // namespace

// Reading

PropertyResult BACnetStackLightingOutput::ReadGenerated(const ObjectContext& context, const PropertyRead& read) {
  switch (read.property) {
    case PropertyId::reliability:
      return ReadReliability(context, read);
    case PropertyId::trackingValue:
      // Worked out at each read from the transition and the trims. reportedTrackingValue_ would
      // not do, as it is only as recent as the last Loop.
      return read.Answer<BACnetPrimitiveREAL>(GetTrackingValue());
    case PropertyId::inProgress:
      return read.Answer<BACnetLightingInProgress>(GetInProgress());
    case PropertyId::lightingCommand:
      return read.AnswerCopyOf(lightingCommand_);
    case PropertyId::lastOnValue:
      return read.Answer<BACnetPrimitiveREAL>(lastOnValue_);
    case PropertyId::relinquishDefault:
      return read.Answer<BACnetPrimitiveREAL>(relinquishDefault_);
    case PropertyId::defaultOnValue:
      return read.Answer<BACnetPrimitiveREAL>(defaultOnValue_);
    case PropertyId::transition:
      return read.Answer<BACnetLightingTransition>(transitionKind_);
    case PropertyId::defaultFadeTime:
      return read.Answer<BACnetPrimitiveUINT>(defaultFadeTime_);
    case PropertyId::defaultRampRate:
      return read.Answer<BACnetPrimitiveREAL>(defaultRampRate_);
    case PropertyId::defaultStepIncrement:
      return read.Answer<BACnetPrimitiveREAL>(defaultStepIncrement_);
    case PropertyId::lightingCommandDefaultPriority:
      return read.Answer<BACnetPrimitiveUINT>(defaultPriority_);
    case PropertyId::minActualValue:
      // One optional holds both ends, so Min_Actual_Value and Max_Actual_Value exist or are
      // unknown together.
      return actualRange_ ? read.Answer<BACnetPrimitiveREAL>(actualRange_->min)
                          : read.Refuse(ErrorCode::unknownProperty);
    case PropertyId::maxActualValue:
      return actualRange_ ? read.Answer<BACnetPrimitiveREAL>(actualRange_->max)
                          : read.Refuse(ErrorCode::unknownProperty);
    case PropertyId::highEndTrim:
      return read.Answer<BACnetPrimitiveREAL>(trims_.GetHighEnd());
    case PropertyId::lowEndTrim:
      return read.Answer<BACnetPrimitiveREAL>(trims_.GetLowEnd());
    case PropertyId::trimFadeTime:
      return read.Answer<BACnetPrimitiveUINT>(trims_.GetFadeTime());
    default:
      return LightState::ReadGenerated(context, read);
  }
}

// An alarm-and-event state answers by itself, after asking GetOwnReliability.
PropertyResult BACnetStackLightingOutput::ReadReliability(const ObjectContext& context,
                                                          const PropertyRead& read) const {
  // Answers only when the trims are crossed and neither an alarm-and-event state nor the host's
  // out-of-service state has a say. Declining leaves the value to the caller.
  if (!HasConfigurationError() || context.device.FindAlarmAndEventState(context.object) ||
      context.IsOutOfServiceAtHost()) {
    return PropertyResult::declined;
  }
  return read.Answer<BACnetPrimitiveENUM>(Reliability::configurationError);
}

// Writing

PropertyResult BACnetStackLightingOutput::WriteGenerated(const ObjectContext& context, const PropertyWrite& write) {
  switch (write.property) {
    case PropertyId::presentValue:
      return ServePresentValueWrite(context, write);
    case PropertyId::lightingCommand:
      return ServeLightingCommandWrite(context, write);
    case PropertyId::highEndTrim:
    case PropertyId::lowEndTrim:
      return ServeTrimWrite(context, write);
    default:
      const PropertyResult result = ServeSettingWrite(write);
      // Only a declined write is passed on, for blinkWarnEnable and egressTime. A refusal is
      // final, so its error is the one returned.
      return result.IsDeclined() ? LightState::WriteGenerated(context, write) : result;
  }
}

// The checks of the written values are the device database's.
using WriteCheck = ReportsAs<"QVRBACnetStack::BACnetDBDevice::SetGeneratedPropertyValue">;

PropertyResult BACnetStackLightingOutput::ServePresentValueWrite(const ObjectContext& context,
                                                                 const PropertyWrite& write) {
  const auto* real = write.value.GetAs<BACnetPrimitiveREAL>();
  // NULL is a valid datatype here because it relinquishes the slot. Anything else is a datatype
  // error, reported apart from a value out of range.
  if (!real && !write.value.GetAs<BACnetPrimitiveNULL>()) {
    return Error({write.error, WriteCheck()}, ErrorClass::property, ErrorCode::invalidDataType,
                 "lighting output presentValue write is not a Real or Null value");
  }
  const std::optional<float> value = real ? std::optional(real->GetValue()) : std::nullopt;
  bool blink = false;
  const std::optional<CommandOrigin> origin = CommandOrigin::Of(context, write);
  // The origin is made before the light is touched, so running out of memory at this point changes
  // nothing.
  if (!origin) return AbortOutOfMemory({write.error, WriteCheck()});
  if (!WritePresentValue(value, write.priority, blink, *origin)) {
    return Error({write.error, WriteCheck()}, ErrorClass::property, ErrorCode::valueOutOfRange,
                 "lighting output presentValue=[%f] is out of range", double(value.value_or(kOffLevel)));
  }
  // The host hears of the blink after the egress period has been started, not before.
  if (blink) TellOfBlink(context, write.priority);
  return PropertyResult::served;
}

PropertyResult BACnetStackLightingOutput::ServeLightingCommandWrite(const ObjectContext& context,
                                                                    const PropertyWrite& write) {
  const auto* command = write.value.GetAs<BACnetLightingCommand>();
  if (!command) {
    return Error({write.error, WriteCheck()}, ErrorClass::property, ErrorCode::invalidDataType,
                 "lighting output lightingCommand write is not a BACnetLightingCommand value");
  }
  bool blink = false;
  const std::optional<CommandOrigin> origin = CommandOrigin::Of(context, write);
  if (!origin) return AbortOutOfMemory({write.error, WriteCheck()});
  // `blink` is meaningful only after success, so the refusal returns without looking at it.
  if (!ApplyLightingCommand(*command, blink, *origin)) {
    return write.Refuse(ErrorCode::valueOutOfRange);
  }
  // The priority is resolved again because the command may have left it out. Without one,
  // defaultPriority_ applies, which executing a command does not change.
  if (blink) TellOfBlink(context, GetParameters(*command).priority);
  return PropertyResult::served;
}

PropertyResult BACnetStackLightingOutput::ServeTrimWrite(const ObjectContext& context, const PropertyWrite& write) {
  return TakeWithin<BACnetPrimitiveREAL>(write, kOnLevels, [&](float level) {
    // Noted before the trim is set, so that a reliability evaluation is queued only when the error
    // appears or disappears. With the high end at 80, raising the low end from 10 to 90 crosses
    // them and queues one, and going on to 95 queues none.
    const bool hadError = HasConfigurationError();
    write.property == PropertyId::highEndTrim ? SetHighEndTrim(level) : SetLowEndTrim(level);
    if (HasConfigurationError() != hadError) context.device.AddPendingReliabilityEvaluation(context.object);
  });
}

PropertyResult BACnetStackLightingOutput::ServeSettingWrite(const PropertyWrite& write) {
  using Real = BACnetPrimitiveREAL;
  using Unsigned = BACnetPrimitiveUINT;
  switch (write.property) {
    case PropertyId::relinquishDefault:
      // Checked apart because TakeWithin would report another datatype as out of range, while this
      // property answers with invalidDataType.
      if (!write.value.GetAs<Real>()) return write.Refuse(ErrorCode::invalidDataType);
      // Goes through the setter rather than StoreWithin, because the default may be the effective
      // value and the light must then follow it.
      return TakeWithin<Real>(write, kLightingLevels, [this](float level) { SetRelinquishDefault(level); });
    case PropertyId::defaultOnValue:
      return StoreWithin<Real>(write, kOnLevels, defaultOnValue_);
    case PropertyId::transition:
      // A new kind applies from the next transition on, and one already running is left alone.
      return TakeWithin<BACnetPrimitiveENUM>(write, kTransitions,
                                             [this](uint32_t kind) { transitionKind_ = LightingTransition(kind); });
    case PropertyId::defaultFadeTime:
      return StoreWithin<Unsigned>(write, kFadeTimes, defaultFadeTime_);
    case PropertyId::defaultRampRate:
      return StoreWithin<Real>(write, kLightingRampRates, defaultRampRate_);
    case PropertyId::defaultStepIncrement:
      return StoreWithin<Real>(write, kLightingStepIncrements, defaultStepIncrement_);
    case PropertyId::lightingCommandDefaultPriority:
      // Priority 6 lies inside kPriorities, so the range check below would accept it.
      if (write.value.GetNumericValue() == kMinimumOnOffPriority) return write.Refuse(ErrorCode::valueOutOfRange);
      return StoreWithin<Unsigned>(write, kPriorities, defaultPriority_);
    case PropertyId::minActualValue:
      return TakeWithin<Real>(write, kOnLevels, [this](float level) { SetMinActualValue(level); });
    case PropertyId::maxActualValue:
      return TakeWithin<Real>(write, kOnLevels, [this](float level) { SetMaxActualValue(level); });
    case PropertyId::trimFadeTime:
      return TakeWithin<Unsigned>(write, kTrimFadeTimes, [this](uint32_t time) { trims_.SetFadeTime(time); });
    default:
      return PropertyResult::declined;
  }
}

void BACnetStackLightingOutput::SetMinActualValue(float level) {
  // The other end is kFullLevel at the first write. Later, with a range of 20 to 60, a minimum of
  // 70 gives 70 to 70, so that min never exceeds max.
  actualRange_ = ActualRange{level, std::max(level, actualRange_ ? actualRange_->max : kFullLevel)};
}

void BACnetStackLightingOutput::SetMaxActualValue(float level) {
  // The mirror case: with a range of 20 to 60, a maximum of 10 gives 10 to 10.
  actualRange_ = ActualRange{std::min(level, actualRange_ ? actualRange_->min : kMinOnLevel), level};
}

}  // namespace QVRBACnetStack
