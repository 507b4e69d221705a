/*
 * Creates fault algorithms by type and holds the behavior they share: checks on monitored
 * properties, status flags, reliability changes and the event values that report them. A run
 * typically stores the status flags first and then moves the reliability through Follow or
 * ChangeReliability, which calls the virtual CreateEventValues for the report. The base class also
 * serves as the algorithm of type none, so its parameter methods succeed for that type and log an
 * error for others.
 */
#include "stack/reporting/faults/BACnetFaultAlgorithm.h"

#include <algorithm>

#include "stack/profile/BACnetDBPropertyProfile.h"
#include "stack/reporting/faults/BACnetExtendedFaultAlgorithm.h"
#include "stack/reporting/faults/BACnetListedFaultAlgorithm.h"
#include "stack/reporting/faults/BACnetOutOfRangeFaultAlgorithm.h"
#include "stack/reporting/faults/BACnetStatusFlagsFaultAlgorithm.h"
#include "stack/reporting/faults/MultiStateFaultAlgorithms.h"
#include "stack/types/events/fault/FaultArms.h"

namespace QVRBACnetStack {
namespace {

// Proprietary types and properties pass without a lookup, so the caller's test never sees them.
// For the rest a missing profile is an error and not a match. The site is the caller's, so the log
// entry names the check that failed.
template <class Test>
bool IsProprietaryOr(ObjectType type, PropertyId property, const LogSite& site, Test suits) {
  if (IsProprietary(type) || IsProprietary(property)) return true;
  BACnetPropertyProfile profile;
  if (BACnetDBPropertyProfile::GetPropertyProfile(type, property, profile)) return suits(profile);
  return site.Error("failed to get the property profile for objectType=[%u], propertyIdentifier=[%u]",
                    static_cast<unsigned>(type), static_cast<unsigned>(property));
}

}  // namespace

// The result is null for a value outside the enumeration and also when memory runs out, so callers
// must test it. A new algorithm has no parameters until ApplyFaultParameters is called.
std::unique_ptr<BACnetFaultAlgorithm> BACnetFaultAlgorithm::FaultAlgorithmFactoryByFaultType(FaultType type) {
  switch (type) {
    case FaultType::none:
      // Type none yields a real object, which keeps it apart from the null of a failure.
      return TryMake<BACnetFaultAlgorithm>();
    case FaultType::faultCharacterstring:
      return TryMake<BACnetCharacterstringFaultAlgorithm>();
    case FaultType::faultExtended:
      return TryMake<BACnetExtendedFaultAlgorithm>();
    case FaultType::faultLifeSafety:
      return TryMake<BACnetLifeSafetyFaultAlgorithm>();
    case FaultType::faultState:
      return TryMake<BACnetStateFaultAlgorithm>();
    case FaultType::faultStatusFlags:
      return TryMake<BACnetStatusFlagsFaultAlgorithm>();
    case FaultType::faultOutOfRange:
      return TryMake<BACnetOutOfRangeFaultAlgorithm>();
    case FaultType::faultListed:
      return TryMake<BACnetListedFaultAlgorithm>();
  }
  return Log().Error("PANIC: Not yet implemented or invalid faultType=[%u]", static_cast<unsigned>(type));
}

// The property of each object type that holds its monitored value. Types without an entry give
// nullopt, and callers must handle that.
std::optional<PropertyId> BACnetFaultAlgorithm::GetMonitoredValueProperty(ObjectType type) {
  using enum ObjectType;
  // clang-format off
  switch (type) {
    case analogInput: case analogValue: case multiStateInput: case multiStateValue: case lifeSafetyPoint:
    case lifeSafetyZone: case characterstringValue: case integerValue: case largeAnalogValue: case positiveIntegerValue:
      return PropertyId::presentValue;
    case accumulator: return PropertyId::pulseRate;
    case globalGroup: return PropertyId::memberStatusFlags;
    case accessDoor: return PropertyId::doorAlarmState;
    case escalator: case lift: return PropertyId::faultSignals;
    default: return std::nullopt;
  }
  // clang-format on
}

// Running

bool BACnetFaultAlgorithm::HasDatatype(ObjectType type, PropertyId property, std::initializer_list<Datatype> datatypes,
                                       const LogSite& site) {
  return IsProprietaryOr(type, property, site, [&](const BACnetPropertyProfile& profile) {
    // One matching datatype is enough; an empty list matches no standard property.
    return std::ranges::count(datatypes, profile.datatype) > 0;
  });
}

bool BACnetFaultAlgorithm::IsListProperty(ObjectType type, PropertyId property, const LogSite& site) {
  return IsProprietaryOr(type, property, site, [](const BACnetPropertyProfile& profile) { return profile.IsList(); });
}

bool BACnetFaultAlgorithm::SetStatusFlags(const BACnetAbstractSyntaxType* statusFlags) {
  if (!statusFlags) {
    // Missing flags are allowed and read as not overridden and in service, so values from an
    // earlier run do not linger.
    overridden_ = outOfService_ = false;
    return true;
  }
  const auto* flags = statusFlags->GetAs<BACnetPrimitiveBitSTRING>();
  if (!flags) return Log().Error("statusFlags AbstractSyntaxType did not have a bitstring");
  // The bit count must be exact before single bits are read. The members are assigned only after
  // this test, so invalid flags leave the earlier values in place.
  if (!flags->IsValid() || flags->GetBitCount() != BACnetStatusFlags::kBitCount) {
    return Log().Error("invalid statusFlags");
  }
  overridden_ = flags->GetBit(BACnetStatusFlags::overridden);
  outOfService_ = flags->GetBit(BACnetStatusFlags::outOfService);
  return true;
}

RunResult BACnetFaultAlgorithm::ChangeReliability(Reliability reliability, EventValues* eventValues) {
  // Must come before CreateEventValues, which builds the report from reliability_.
  reliability_ = reliability;
  // A report that cannot be made is logged, but the transition still takes place and is returned.
  // Callers that want no report pass null.
  if (eventValues && !CreateEventValues(*eventValues)) Log().Error("Failed to create the eventValues");
  return IsFault(reliability) ? RunResult::toFault : RunResult::faultToNormal;
}

// Moves between no fault and one given fault, and leaves a different fault alone. If reliability_
// already holds another fault, the first test fails because a fault is present and the second
// because it is not this one, so the result is nothing whether or not the condition holds.
RunResult BACnetFaultAlgorithm::Follow(bool faultHolds, Reliability fault, EventValues* eventValues) {
  if (faultHolds && !IsFault(reliability_)) return ChangeReliability(fault, eventValues);
  if (!faultHolds && reliability_ == fault) return ChangeReliability(Reliability::noFaultDetected, eventValues);
  return RunResult::nothing;
}

BACnetFaultAlgorithm::EventValues BACnetFaultAlgorithm::BuildChangeOfReliabilityEventValues() const {
  return MakeChangeOfReliability(reliability_, overridden_, outOfService_);
}

bool BACnetFaultAlgorithm::InsertChangeOfReliabilityPropertyValue(ChangeOfReliability& eventValues, PropertyId property,
                                                                  const BACnetAbstractSyntaxType& value) {
  if (!value.IsValid()) return Log().Error("no changeOfReliability, or an invalid value, for the propertyValue");
  // The value stays with the caller; the report receives a clone that it can own.
  auto propertyValue = TryMake<BACnetPropertyValue>(property, CloneOf(value));
  if (!propertyValue || !propertyValue->IsValid()) {
    return Log().Error("failed to build the changeOfReliability propertyValue");
  }
  if (!eventValues.InsertPropertyValueAndTakeControl(std::move(propertyValue))) {
    return Log().Error("failed to insert the propertyValue into the changeOfReliability eventValues");
  }
  return true;
}

bool BACnetFaultAlgorithm::CreateEventValuesWith(PropertyId property, const BACnetAbstractSyntaxType& value,
                                                 EventValues& eventValues) const {
  eventValues = BuildChangeOfReliabilityEventValues();
  // A report without its property value is dropped whole, so the caller sees either complete event
  // values or null.
  if (eventValues && !InsertChangeOfReliabilityPropertyValue(*eventValues, property, value)) eventValues.reset();
  return eventValues != nullptr;
}

// Fault_Parameters

bool BACnetFaultAlgorithm::ApplyFaultParameters(const BACnetFaultParameterBase& arm) {
  // Type none has no settings to take over, so a matching write succeeds without changing
  // anything. A subclass that takes parameters must override this method, or its writes are
  // refused here.
  if (GetFaultType() == FaultType::none && arm.GetFaultType() == FaultType::none) return true;
  return Log().Error("ApplyFaultParameters is not implemented for faultType=[%u]",
                     static_cast<unsigned>(GetFaultType()));
}

bool BACnetFaultAlgorithm::BuildFaultParameters(BACnetFaultParameter& parameters) const {
  // Compares the virtual type, so a subclass that does not override this method gets an error and
  // is not described as none.
  if (GetFaultType() != FaultType::none) {
    return Log().Error("BuildFaultParameters is not implemented for faultType=[%u]",
                       static_cast<unsigned>(GetFaultType()));
  }
  auto arm = TryMake<BACnetFaultParameterNone>();
  if (!arm) return Log().Error("Out of memory when building the none fault parameters");
  return parameters.SetParameterAndTakeControl(std::move(arm));
}

// Refuses for every type that does not override it.
bool BACnetFaultAlgorithm::SetAlgorithmPropertyReference(const BACnetDeviceObjectPropertyReference&) {
  return Log().Error("faultType=[%u] has no property reference in its Fault_Parameters production",
                     static_cast<unsigned>(GetFaultType()));
}

// Overrides of ApplyFaultParameters call this before they cast the arm to their own parameter
// class. The site defaults to nothing visible at the call, so a mismatch is logged with both the
// written CHOICE tag and the algorithm's type.
bool BACnetFaultAlgorithm::IsOwnArm(const BACnetFaultParameterBase& arm, const LogSite& site) const {
  if (arm.GetFaultType() == GetFaultType()) return true;
  return site.Error("fault parameters for CHOICE tag [%u] cannot configure a faultType=[%u] algorithm",
                    arm.GetChoiceNumber(), static_cast<unsigned>(GetFaultType()));
}

}  // namespace QVRBACnetStack
