/*
 * Lays out the wire form of a color command as a table of fields, with checks set between them
 * that depend on the operation. The operation comes first because every check reads it. One check
 * stands before target-color, to settle how strictly that color is judged; the others stand right
 * after the parameter they judge. Moving an entry would let a check see a member that has not been
 * read yet.
 */
#include "stack/types/control/BACnetColorCommand.h"

#include "stack/encoding/codec/Fields.h"
#include "stack/types/control/LightingRanges.h"

namespace QVRBACnetStack {
namespace {

// Hands the whole field to Admits, not just its number. A refusal goes into the reader's error as
// a property error, value out of range, and gives false. With fadeToColor and a fade-time of 50,
// the text reads "fade-time=[50] out of range 100..86400000".
bool CheckRange(const BACnetPrimitiveUINT& field, const char* name, ParameterRange<uint32_t> range, FieldReader& reader,
                const LogSite& site = {}) {
  if (range.Admits(field)) return true;
  return Error({reader.GetError(), site}, ErrorClass::property, ErrorCode::valueOutOfRange,
               "%s=[%u] out of range %u..%u", name, field.GetValue(), range.least, range.most);
}

}  // namespace

// BACnetColorCommand ::= SEQUENCE {
//   operation [0] BACnetColorOperation, target-color [1] BACnetxyColor OPTIONAL,
//   target-color-temperature [2] Unsigned OPTIONAL, fade-time [3] Unsigned OPTIONAL,
//   ramp-rate [4] Unsigned OPTIONAL, step-increment [5] Unsigned OPTIONAL }
constinit const Schema BACnetColorCommand::kSchema{
    .name = "BACnetColorCommand",
    .datatype = Datatype::colorCommand,
    .rendersTags = false,
    .fields = {
        Context<&BACnetColorCommand::operation_>(0, "Operation")
            .LoggedAs("operation")
            .AtMost(static_cast<uint32_t>(ColorOperation::stop),
                    {"color operation=[%u] is not a BACnetColorOperation", kValueOutOfRange}),
        Check<&BACnetColorCommand::PrepareTargetColor>(),
        Context<&BACnetColorCommand::targetColor_>(1, "TargetColor", kSilent, "Failed to encode target-color")
            .StrictlyOptionalBeforeAnyTag(),
        Context<&BACnetColorCommand::targetColorTemperature_>(2, "TargetColorTemperature", kSilent,
                                                              "Failed to encode target-color-temperature")
            .Optional(),
        Context<&BACnetColorCommand::fadeTime_>(3, "FadeTime", kSilent, "Failed to encode fade-time").Optional(),
        Check<&BACnetColorCommand::CheckFadeTime>(),
        Context<&BACnetColorCommand::rampRate_>(4, "RampRate", kSilent, "Failed to encode ramp-rate").Optional(),
        Check<&BACnetColorCommand::CheckRampRate>(),
        Context<&BACnetColorCommand::stepIncrement_>(5, "StepIncrement", kSilent, "Failed to encode step-increment")
            .Optional(),
        Check<&BACnetColorCommand::CheckStepIncrement>(),
    }};

// Sets the flag both ways, so an object that is decoded again does not keep the strictness of its
// earlier operation. It judges nothing itself and so cannot fail.
bool BACnetColorCommand::PrepareTargetColor(FieldReader& /*reader*/) {
  targetColor_.SetRangeCheck(GetOperation() == ColorOperation::fadeToColor);
  return true;
}

bool BACnetColorCommand::CheckFadeTime(FieldReader& reader) const {
  // Both fades use fade-time. For another operation, such as stop, a fade-time of 50 passes
  // unjudged.
  const bool fades = GetOperation() == ColorOperation::fadeToColor || GetOperation() == ColorOperation::fadeToCct;
  return !fades || CheckRange(fadeTime_, "fade-time", kFadeTimes, reader, Log().InClass(typeid(*this), "Decode"));
}

bool BACnetColorCommand::CheckRampRate(FieldReader& reader) const {
  // Of the operations, just rampToCct is held to a ramp-rate range.
  const bool ramps = GetOperation() == ColorOperation::rampToCct;
  return !ramps ||
         CheckRange(rampRate_, "ramp-rate", kColorTemperatureChanges, reader, Log().InClass(typeid(*this), "Decode"));
}

bool BACnetColorCommand::CheckStepIncrement(FieldReader& reader) const {
  // Up and down share one increment, since the operation gives the direction. Its limits are the
  // same constant that bounds ramp-rate.
  const bool steps = GetOperation() == ColorOperation::stepUpCct || GetOperation() == ColorOperation::stepDownCct;
  return !steps || CheckRange(stepIncrement_, "step-increment", kColorTemperatureChanges, reader,
                              Log().InClass(typeid(*this), "Decode"));
}

}  // namespace QVRBACnetStack
