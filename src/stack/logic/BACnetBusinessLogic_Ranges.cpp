/*
 * Checks a value before it is written to a property. Each element is first held against limits
 * that apply whatever the object: device identifiers must name a Device, and text, including text
 * nested in constructed types, must not exceed the length that can be read back. The whole value
 * is then checked against the range that the object type sets for that property. The range checks
 * pass any property or datatype they have no rule for, so a pass does not mean that the datatype
 * is right.
 */
#include <algorithm>
#include <cmath>

#include "stack/database/BACnetDBDevice.h"
#include "stack/database/ReadOwnProperty.h"
#include "stack/logic/BACnetBusinessLogic.h"
#include "stack/types/BACnetOptionalValues.h"
#include "stack/types/addressing/BACnetHostNPort.h"
#include "stack/types/control/CommandPriority.h"
#include "stack/types/control/LightingRanges.h"
#include "stack/types/events/event/EventArms.h"
#include "stack/types/events/fault/FaultArms.h"
#include "stack/types/lifts/BACnetLandingCallStatus.h"
#include "stack/types/properties/BACnetNameValue.h"
#include "stack/types/references/BACnetDeviceObjectPropertyReference.h"
#include "stack/types/references/BACnetDeviceObjectReference.h"

namespace QVRBACnetStack {
namespace {

// Whole numbers written to a Lighting Output's Present_Value that stand for operations (clause 12.54.4).
constexpr ParameterRange<float> kLightingSpecialValues{-7.0f, -1.0f};
// Reserved for the minimum on and off times (clause 19.2.3).
constexpr uint32_t kMinimumOnOffPriority = 6;

bool IsStateProperty(PropertyId property) {
  return property == PropertyId::presentValue || property == PropertyId::relinquishDefault ||
         property == PropertyId::feedbackValue;
}

// Levels are compared by number: presentValue takes everything up to toggle, while
// relinquishDefault stops at on. A value that is not enumerated, such as the NULL that
// relinquishes a command, passes.
bool FitsBinaryLightingOutput(PropertyId property, const BACnetAbstractSyntaxType& value) {
  const auto* written = value.GetAs<BACnetPrimitiveENUM>();
  if (!written) return true;
  const BinaryLightingPV level{written->GetValue()};
  if (property == PropertyId::presentValue) return level <= BinaryLightingPV::toggle;
  return property != PropertyId::relinquishDefault || level <= BinaryLightingPV::on;
}

bool IsLightingRealInRange(PropertyId property, float real) {
  switch (property) {
    case PropertyId::presentValue:
      // Special values must be whole numbers: -3 passes, but -3.5 is truncated to -3, differs from
      // it and is refused.
      return kLightingLevels.Contains(real) || (kLightingSpecialValues.Contains(real) && real == std::trunc(real));
    case PropertyId::relinquishDefault:
      return kLightingLevels.Contains(real);
    case PropertyId::defaultRampRate:
      return kLightingRampRates.Contains(real);
    case PropertyId::defaultStepIncrement:
      return kLightingStepIncrements.Contains(real);
    default:
      return true;
  }
}

// The datatype picks the rules: a REAL is judged as a level, ramp rate or step increment, an
// unsigned number as a fade time or default priority. Anything else passes.
bool FitsLightingOutput(PropertyId property, const BACnetAbstractSyntaxType& value) {
  if (const auto* real = value.GetAs<BACnetPrimitiveREAL>()) {
    return IsLightingRealInRange(property, real->GetValue());
  }
  const auto* written = value.GetAs<BACnetPrimitiveUINT>();
  if (!written) return true;
  const uint32_t number = written->GetValue();
  if (property == PropertyId::defaultFadeTime) return kFadeTimes.Contains(number);
  // Priority 8 is accepted as a default, whereas 6 is refused although it is a command priority.
  return property != PropertyId::lightingCommandDefaultPriority ||
         (IsCommandPriority(number) && number != kMinimumOnOffPriority);
}

bool FitsBinaryObject(PropertyId property, const BACnetAbstractSyntaxType& value) {
  const auto* written = value.GetAs<BACnetPrimitiveENUM>();
  if (!written || (property != PropertyId::polarity && !IsStateProperty(property))) return true;
  // These enumerations have two members, numbered 0 and 1, so a written 2 is refused.
  return written->GetValue() <= 1;
}

// The clock is set to one instant, never to a pattern.
bool FitsDevice(PropertyId property, const BACnetAbstractSyntaxType& value) {
  const auto hasWildcard = [](const BACnetPrimitiveCalendarBase& written) {
    // One unspecified octet is enough to make the value a wildcard. A date is also asked whether
    // it is a pattern, which a time is not.
    return std::ranges::count(written.GetOctets(), BACnetPrimitiveCalendarBase::kUnspecified) != 0;
  };
  const auto* date = value.GetAs<BACnetPrimitiveDATE>();
  if (date && property == PropertyId::localDate) return !hasWildcard(*date) && !date->IsPattern();
  const auto* time = value.GetAs<BACnetPrimitiveTIME>();
  return !time || property != PropertyId::localTime || !hasWildcard(*time);
}

}  // namespace

// States count from 1, so with three states 1 to 3 pass, and 0 and 4 are refused. The limit is
// read from the object at the time of the write, and if it cannot be read the write is refused
// rather than let through unchecked.
static bool FitsMultiStateObject(const ObjectContext& context, PropertyId property,
                                 const BACnetAbstractSyntaxType& value) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetBusinessLogic::ValidateSetValue">;
  const auto* state = value.GetAs<BACnetPrimitiveUINT>();
  if (!state || !IsStateProperty(property)) return true;
  const auto count = ReadOwnPropertyAs<BACnetPrimitiveUINT>(context, PropertyId::numberOfStates);
  if (!count) Here().Error("Number_Of_States could not be read, so the state value cannot be range-checked");
  return count && state->GetValue() >= 1 && state->GetValue() <= count->GetValue();
}

namespace {

// Picks the range rule by object type; types without a rule pass. For the two lighting types the
// rule is applied just when the object has no state and the value is a single element. The other
// types are checked whether or not a state exists.
bool IsInRangeOfObjectType(const ObjectContext& context, PropertyId property, const BACnetAbstractSyntaxType& value) {
  // A light that has a state checks its own values.
  const auto isHostKept = [&] { return !context.device.FindState(context.object) && value.GetSize() == 1; };
  switch (context.object.GetObjectType()) {
    case ObjectType::binaryLightingOutput:
      return !isHostKept() || FitsBinaryLightingOutput(property, value);
    case ObjectType::lightingOutput:
      return !isHostKept() || FitsLightingOutput(property, value);
    case ObjectType::binaryInput:
    case ObjectType::binaryOutput:
    case ObjectType::binaryValue:
      return FitsBinaryObject(property, value);
    case ObjectType::device:
      return FitsDevice(property, value);
    case ObjectType::multiStateInput:
    case ObjectType::multiStateOutput:
    case ObjectType::multiStateValue:
      return FitsMultiStateObject(context, property, value);
    default:
      return true;
  }
}

// Applies to an element that is a Reference carrying a device identifier. A reference without one
// is acceptable, and so is an element of another type.
template <class Reference>
bool NamesOtherThanDevice(const BACnetObjectBase& element) {
  const auto* reference = dynamic_cast<const Reference*>(&element);
  return reference && reference->HasDeviceIdentifier() &&
         reference->GetDeviceIdentifier().GetObjectType() != ObjectType::device;
}

// Gives 0 for a null pointer as well as for any element that is not text, so callers can pass an
// optional value without testing it.
size_t LengthIfText(const BACnetObjectBase* value) {
  const auto* text = dynamic_cast<const BACnetPrimitiveCharSTRING*>(value);
  return text ? text->GetLength() : 0;
}

// Measures each element both as text and as a container of text, because a list may hold either.
// It and LongestNestedCharacterString call each other: a collection of pairs comes here, and each
// pair goes back there to be measured. An empty list gives 0.
template <class Elements>
size_t LongestAmong(const Elements& elements) {
  size_t longest = 0;
  for (const BACnetObjectBase& element : elements) {
    longest = std::max({longest, LengthIfText(&element), BACnetBusinessLogic::LongestNestedCharacterString(element)});
  }
  return longest;
}

}  // namespace

// An invalid value returns false without setting the error, whereas the two later refusals both
// report valueOutOfRange. The element limits run first, so the object's own properties, such as
// Number_Of_States, are not read for a value that already fails them.
bool BACnetBusinessLogic::ValidateSetValue(BACnetDBDevice& device, BACnetObjectIdentifier object, PropertyId property,
                                           const BACnetAbstractSyntaxType& value, const BACnetStackCallbacks& callbacks,
                                           BACnetStackErrorContainer& error) {
  if (!value.IsValid()) return false;
  for (uint32_t position = 0; position < value.GetSize(); ++position) {
    if (!IsWrittenElementWithinStackLimits(*value.GetObjectAt(position), position)) {
      return Error(error, ErrorClass::property, ErrorCode::valueOutOfRange);
    }
  }
  if (IsInRangeOfObjectType({device, callbacks, object}, property, value)) return true;
  return Error(error, ErrorClass::property, ErrorCode::valueOutOfRange);
}

// The position serves the log messages alone and does not affect the result. Text that is too long
// is refused at the write because it could be stored but not read back afterwards. Direct and
// nested text share one limit and differ in the message.
bool BACnetBusinessLogic::IsWrittenElementWithinStackLimits(const BACnetObjectBase& element, uint32_t position) {
  constexpr unsigned kMaxLength = BACnetPrimitiveCharSTRING::kMaxLength;
  if (NamesOtherThanDevice<BACnetDeviceObjectReference>(element) ||
      NamesOtherThanDevice<BACnetDeviceObjectPropertyReference>(element)) {
    return Log().Error("Written value element [%u] has a device-identifier that is not a Device", position);
  }
  if (const size_t length = LengthIfText(&element); length > kMaxLength) {
    return Log().Error("Written value element [%u] is a CharacterString of [%u] octets; at most [%u] can be read back",
                       position, unsigned(length), kMaxLength);
  }
  if (const size_t length = LongestNestedCharacterString(element); length > kMaxLength) {
    return Log().Error(
        "Written value element [%u] holds a nested CharacterString of [%u] octets; at most [%u] can be read back",
        position, unsigned(length), kMaxLength);
  }
  return true;
}

// Covers the constructed types that can carry text and returns 0 for the rest, so a type missing
// from this chain is not limited in length. Text that is the value itself is not counted here;
// LengthIfText does that. A pair with a name of 10 octets and a text value of 40 gives 40.
size_t BACnetBusinessLogic::LongestNestedCharacterString(const BACnetObjectBase& value) {
  if (const auto* pair = dynamic_cast<const BACnetNameValue*>(&value)) {
    return std::max(pair->GetName().GetLength(), LengthIfText(pair->GetValue()));
  }
  if (const auto* pairs = dynamic_cast<const BACnetNameValueCollection*>(&value)) {
    return LongestAmong(pairs->GetMembers());
  }
  if (const auto* parameters = dynamic_cast<const ParameterWrapper*>(&value)) {
    // The wrapper is asked for each of the two arms that list character strings; with any other
    // arm the result is 0.
    const auto* fault = parameters->GetArmAs<BACnetFaultParameterFaultCharacterstring>();
    const auto* event = parameters->GetArmAs<BACnetEventParameterChangeOfCharacterstring>();
    if (fault) return LongestAmong(fault->GetListOfFaultValues());
    return event ? LongestAmong(event->listOfAlarmValues) : 0;
  }
  if (const auto* text = dynamic_cast<const BACnetOptionalCharacterString*>(&value)) {
    // An optional that holds no string has nothing to measure, so IsValue is tested before the
    // string is touched. The floor text below is guarded in the same way.
    return text->IsValue() ? text->GetValue().GetLength() : 0;
  }
  if (const auto* call = dynamic_cast<const BACnetLandingCallStatus*>(&value)) {
    return call->HasFloorText() ? call->GetFloorTextLength() : 0;
  }
  if (const auto* host = dynamic_cast<const BACnetHostAddress*>(&value)) return host->GetHostAddressNameLength();
  const auto* hostAndPort = dynamic_cast<const BACnetHostNPort*>(&value);
  return hostAndPort ? hostAndPort->GetHost().GetHostAddressNameLength() : 0;
}

}  // namespace QVRBACnetStack
