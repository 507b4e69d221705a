/*
 * Keeps the state of a life safety point: the tracked input, the latched present value, the mode,
 * the silence flags and the value sources. Writes enter through WriteGenerated, which checks them,
 * changes the fields and then calls NotifyLifeSafetyValueChange, so the object's own reporting
 * comes before the zones are derived again. The setters only change fields and say whether a value
 * moved; reporting is left to the caller. The state lists drive three things: which states latch,
 * what each reset may clear, and what ends a silence.
 */
#include "stack/objects/life_safety/BACnetStackLifeSafetyObject.h"

#include <algorithm>

#include "stack/database/EventReporting.h"
#include "stack/objects/BACnetStackObjectHelpers.h"
#include "stack/objects/life_safety/LifeSafetyOperations.h"

namespace QVRBACnetStack {
namespace {

using BACnetStackObjectHelpers::GetArrayPropertyAs;

constexpr const char* kWriter = "BACnetStackLifeSafetyObject::SetCoreProperty";
// Upper bound for written tracking values; a state added to the enum after this one is refused
// until the constant moves with it.
constexpr LifeSafetyState kLastDefinedState = LifeSafetyState::testOeoUnaffected;

template <class Value>
bool Contains(const std::vector<Value>& list, Value value) {
  return std::ranges::find(list, value) != list.end();
}

}  // namespace

// Nothing, with the error recorded under the caller's name, unless an Enumerated is written.
template <class Enum>
static std::optional<Enum> GetWritten(const PropertyWrite& write, const char* name, const LogSite& site) {
  // The number is converted without a range check, so each caller must test the result before
  // storing it.
  if (const auto* value = write.value.GetAs<BACnetPrimitiveENUM>()) return Enum{value->GetValue()};
  Error({write.error, site}, ErrorClass::property, ErrorCode::invalidDataType, "%s - not a valid value for %s", kWriter,
        name);
  return std::nullopt;
}

BACnetStackLifeSafetyObject::BACnetStackLifeSafetyObject(LifeSafetyMode mode) : mode_(mode) {
  // Both sources start as None, so SetValueSourceFromWrite refuses until a Mode write has named
  // its source.
  valueSource_.SetNone();
  modeSource_.SetNone();
}

// Faults are left out on purpose: resetAlarm relies on this test to leave a latched fault alone.
bool BACnetStackLifeSafetyObject::IsAlarmState(LifeSafetyState state) const {
  return Contains(lists_.alarmValues, state) || Contains(lists_.lifeSafetyAlarmValues, state);
}

bool BACnetStackLifeSafetyObject::IsAlarmOrFaultState(LifeSafetyState state) const {
  return IsAlarmState(state) || Contains(lists_.faultValues, state);
}

// An object that lists no states must not stay silent for ever.
bool BACnetStackLifeSafetyObject::EndsSilence(LifeSafetyState state) const {
  // With no lists, any state but quiet ends the silence. With only alarm listed, a change to
  // another unlisted state leaves the light and sounder flags as they are.
  const bool listsNone =
      lists_.alarmValues.empty() && lists_.lifeSafetyAlarmValues.empty() && lists_.faultValues.empty();
  return listsNone ? state != LifeSafetyState::quiet : IsAlarmOrFaultState(state);
}

bool BACnetStackLifeSafetyObject::SetPresentValue(LifeSafetyState state) {
  // Writing the state already held returns early, so a repeated alarm does not undo a silence;
  // only a change of state can.
  if (std::exchange(presentValue_, state) == state) return false;
  if (EndsSilence(state)) audibleSilenced_ = visualSilenced_ = false;
  return true;
}

bool BACnetStackLifeSafetyObject::SetPresentAndTrackingValue(LifeSafetyState present, LifeSafetyState tracking) {
  // Set in a statement of its own, because inside the || below a changed present value would
  // short-circuit and skip the tracking update.
  const bool trackingChanged = SetTrackingValue(tracking);
  return SetPresentValue(present) || trackingChanged;
}

bool BACnetStackLifeSafetyObject::ApplyLifeSafetyOperation(LifeSafetyOperation operation) {
  using enum LifeSafetyOperation;
  switch (operation) {
    case reset:
      // Resets copy the tracking value, not quiet: if the input still reads another alarm state,
      // the object moves straight to that state and the silence ends.
      return SetPresentValue(trackingValue_);
    case resetAlarm:
      // The test guards the assignment through &&, so a present value that is no alarm is neither
      // overwritten nor reported as changed.
      return IsAlarmState(presentValue_) && SetPresentValue(trackingValue_);
    case resetFault:
      return Contains(lists_.faultValues, presentValue_) && SetPresentValue(trackingValue_);
    case silence:
    case unsilence:
      // One comparison serves both cases: silence sets the two flags, unsilence clears them. The
      // answer is false because Present_Value is untouched.
      audibleSilenced_ = visualSilenced_ = operation == silence;
      return false;
    case silenceAudible:
    case unsilenceAudible:
      audibleSilenced_ = operation == silenceAudible;
      return false;
    case silenceVisual:
    case unsilenceVisual:
      visualSilenced_ = operation == silenceVisual;
      return false;
    default:
      return false;
  }
}

SilencedState BACnetStackLifeSafetyObject::GetSilenced() const {
  if (audibleSilenced_) return visualSilenced_ ? SilencedState::allSilenced : SilencedState::audibleSilenced;
  return visualSilenced_ ? SilencedState::visibleSilenced : SilencedState::unsilenced;
}

void BACnetStackLifeSafetyObject::RefreshLifeSafetyReporting(const ObjectContext& context) const {
  FeedLifeSafetyAlgorithms(context, static_cast<uint32_t>(mode_), static_cast<uint32_t>(operationExpected_));
  context.Report(PropertyId::presentValue);
}

void BACnetStackLifeSafetyObject::NotifyLifeSafetyValueChange(const ObjectContext& context) const {
  // This object is reported first, then the zones are derived from the values it now holds.
  RefreshLifeSafetyReporting(context);
  EvaluateLifeSafetyZones(context.device, context.callbacks);
}

bool BACnetStackLifeSafetyObject::SetValueSourceFromWrite(const BACnetValueSource& written,
                                                          const BACnetValueSource& writer) {
  // None is ruled out before the comparison, since modeSource_ is itself None until a Mode write
  // names a source, and an unnamed writer must not match it.
  if (writer.IsNone() || !writer.IsEqual(modeSource_)) return false;
  // The copy is made before the source changes: one that memory could not hold leaves it as it was.
  BACnetValueSource copy;
  // Two failures are caught here: an allocation that fails outright, and a copy whose validity
  // differs from its original.
  if (!TryAllocate([&] { copy = written; }) || copy.IsValid() != written.IsValid()) return Log().Error("Out of memory");
  valueSource_ = std::move(copy);
  return true;
}

PropertyResult BACnetStackLifeSafetyObject::ReadGenerated(const ObjectContext&, const PropertyRead& read) {
  switch (read.property) {
    case PropertyId::presentValue:
      return read.Answer<BACnetLifeSafetyState>(presentValue_);
    case PropertyId::trackingValue:
      return read.Answer<BACnetLifeSafetyState>(trackingValue_);
    case PropertyId::mode:
      return read.Answer<BACnetLifeSafetyMode>(mode_);
    case PropertyId::operationExpected:
      return read.Answer<BACnetLifeSafetyOperation>(operationExpected_);
    case PropertyId::silenced:
      return read.Answer<BACnetSilencedState>(GetSilenced());
    case PropertyId::valueSource:
      return read.AnswerCopyOf(valueSource_);
    case PropertyId::acceptedModes:
      return GetArrayPropertyAs<BACnetLifeSafetyMode>(read, acceptedModes_);
    case PropertyId::alarmValues:
      return GetArrayPropertyAs<BACnetLifeSafetyState>(read, lists_.alarmValues);
    case PropertyId::lifeSafetyAlarmValues:
      return GetArrayPropertyAs<BACnetLifeSafetyState>(read, lists_.lifeSafetyAlarmValues);
    case PropertyId::faultValues:
      return GetArrayPropertyAs<BACnetLifeSafetyState>(read, lists_.faultValues);
    // Declined leaves the property to whoever asked; a derived class can answer its own properties
    // first and fall back to this switch.
    default:
      return PropertyResult::declined;
  }
}

PropertyResult BACnetStackLifeSafetyObject::WriteGenerated(const ObjectContext& context, const PropertyWrite& write) {
  const ReportingScope scope{"BACnetStackLifeSafetyObject", "SetCoreProperty", __FILE__};
  if (write.property == PropertyId::mode) return WriteMode(context, write);
  if (write.property == PropertyId::trackingValue) return WriteTrackingValue(context, write);
  return PropertyResult::declined;
}

PropertyResult BACnetStackLifeSafetyObject::WriteMode(const ObjectContext& context, const PropertyWrite& write) {
  const auto mode = GetWritten<LifeSafetyMode>(write, "mode", Log());
  if (!mode) return PropertyResult::failed;
  // An empty list accepts nothing, so every Mode write is refused until SetAcceptedModes has been
  // called.
  if (!Contains(acceptedModes_, *mode)) {
    Log().Notice("%s - mode=[%u] is not in Accepted_Modes", kWriter, unsigned(*mode));
    return write.Refuse(ErrorCode::valueOutOfRange);
  }

  // Both sources are copied before anything changes: one that memory cannot hold leaves the mode as it was.
  BACnetValueSource source;
  if (write.source) {
    source = *write.source;
  } else {
    // A write without a source still replaces the old one, so the previous writer loses the right
    // to set the value source.
    source.SetNone();
  }
  BACnetValueSource value(source);
  // Validity is compared with the original instead of being required, so a source that was invalid
  // when it arrived does not count as a memory failure.
  if ((write.source && source.IsValid() != write.source->IsValid()) || value.IsValid() != source.IsValid()) {
    return AbortOutOfMemory(write.error);
  }
  // The exchange must come before the notification, which feeds mode_ to the event and fault
  // algorithms.
  const bool changed = std::exchange(mode_, *mode) != *mode;
  modeSource_ = std::move(source);
  valueSource_ = std::move(value);
  NotifyLifeSafetyValueChange(context);
  // Present_Value is reported on every accepted write, Mode only when it differs from the old one.
  if (changed) context.Report(PropertyId::mode);
  return PropertyResult::served;
}

PropertyResult BACnetStackLifeSafetyObject::WriteTrackingValue(const ObjectContext& context,
                                                               const PropertyWrite& write) {
  const auto state = GetWritten<LifeSafetyState>(write, "trackingValue", Log());
  if (!state) return PropertyResult::failed;
  if (*state > kLastDefinedState) {
    Log().Notice("%s - trackingValue=[%u] is outside the defined LifeSafetyState range", kWriter, unsigned(*state));
    return write.Refuse(ErrorCode::valueOutOfRange);
  }
  SetTrackingValue(*state);
  // This is the latch. With alarm listed, writing alarm and then quiet to the tracking value
  // leaves the present value at alarm: the second write finds a listed state and skips the copy. A
  // later reset then copies quiet.
  if (!IsAlarmOrFaultState(presentValue_)) SetPresentValue(*state);
  NotifyLifeSafetyValueChange(context);
  return PropertyResult::served;
}

}  // namespace QVRBACnetStack
