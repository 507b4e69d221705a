/*
 * Decides whether a property has moved far enough from its baseline to be reported. The object
 * type and property give the datatype in which an increment is measured, both values are read in
 * that datatype, and their distance is compared with the increment. An empty result means that the
 * values could not be compared as numbers, which is not the same as unchanged: the caller chooses
 * what follows from it. Where no increment applies, inequality alone decides.
 */
#include "stack/reporting/cov/CovComparison.h"

#include <cmath>

#include "stack/encoding/primitives/Primitives.h"
#include "stack/profile/BACnetDBPropertyProfile.h"
#include "stack/profile/PropertyDatatype.h"

namespace QVRBACnetStack {

namespace {

// CompareNumericChange has a branch for each of these, with unsigned as the one left over. A
// datatype added here needs its own branch there, or it would be read as unsigned.
bool IsNumeric(Datatype datatype) {
  return datatype == Datatype::unsignedInteger || datatype == Datatype::signedInteger || datatype == Datatype::real ||
         datatype == Datatype::doubleReal;
}

// The difference is taken in the precision of the values themselves.
template <class Primitive>
bool HasFloatMoved(const BACnetObjectBase& stored, const BACnetObjectBase& updated, double increment) {
  const auto before = static_cast<const Primitive&>(stored).GetValue();
  const auto after = static_cast<const Primitive&>(updated).GetValue();
  // Comparisons with NaN are false, so without this line a move to or from NaN would go
  // unreported. NaN to NaN is no change.
  if (std::isnan(before) || std::isnan(after)) return std::isnan(before) != std::isnan(after);
  // A distance of exactly the increment counts: 20.0 to 20.5 is a change for 0.5. With an
  // increment of 0 equal values pass too, so callers that allow 0 must rule out equality first.
  return std::abs(after - before) >= increment;
}

bool HasSignedMoved(const BACnetObjectBase& stored, const BACnetObjectBase& updated, double increment) {
  const int64_t before = static_cast<const BACnetPrimitiveINT&>(stored).GetValue();
  const int64_t after = static_cast<const BACnetPrimitiveINT&>(updated).GetValue();
  // The difference is taken in 64 bits because -2000000000 and 2000000000 lie 4000000000 apart,
  // more than 32 bits can hold.
  return static_cast<double>(std::abs(after - before)) >= increment;
}

bool HasUnsignedMoved(const BACnetObjectBase& stored, const BACnetObjectBase& updated, double increment) {
  uint64_t before = 0;
  uint64_t after = 0;
  static_cast<const BACnetPrimitiveBase&>(stored).GetValueAsUInt64(before);
  static_cast<const BACnetPrimitiveBase&>(updated).GetValueAsUInt64(after);
  // The smaller is taken from the larger because an unsigned 3 - 5 would wrap to a huge number
  // instead of giving 2.
  return static_cast<double>(std::max(before, after) - std::min(before, after)) >= increment;
}

}  // namespace

PropertyId COVMonitoredPropertyOfObjectType(ObjectType type) {
  if (type == ObjectType::accessPoint) return PropertyId::accessEventTime;
  return type == ObjectType::credentialDataInput ? PropertyId::updateTime : PropertyId::presentValue;
}

std::unique_ptr<BACnetAbstractSyntaxType> CloneValue(const BACnetAbstractSyntaxType& value) {
  auto clone = TryMake<BACnetAbstractSyntaxType>(value);
  // The validity must match that of the source, so a copy that lost its content counts as failed,
  // while an invalid value can still be cloned as invalid.
  return clone && clone->IsValid() == value.IsValid() ? std::move(clone) : nullptr;
}

bool CovBaseline::Store(const BACnetAbstractSyntaxType& value, const char* failure, const LogSite& site) {
  // The copy is made before the old value is released, so `value` may even refer to the baseline
  // now held.
  auto clone = CloneValue(value);
  if (!clone) return site.Error("%s", failure);
  value_ = std::move(clone);
  return true;
}

// A type that is not listed has no increment for its Present_Value, and
// HasPropertyValueChangedFrom then reports any difference, except for staging, whose datatype
// comes from the property profile.
std::optional<Datatype> GetNumericPresentValueDatatype(ObjectType type) {
  switch (type) {
    case ObjectType::analogInput:
    case ObjectType::analogOutput:
    case ObjectType::analogValue:
    case ObjectType::loop:
    case ObjectType::pulseConverter:
    case ObjectType::lightingOutput:
      return Datatype::real;
    case ObjectType::integerValue:
      return Datatype::signedInteger;
    case ObjectType::largeAnalogValue:
      return Datatype::doubleReal;
    case ObjectType::positiveIntegerValue:
      return Datatype::unsignedInteger;
    default:
      return std::nullopt;
  }
}

std::optional<Datatype> GetCOVIncrementDatatype(const MonitoredProperty& monitored) {
  const ObjectType type = monitored.GetObjectType();
  // The Present_Value of a multi-state object is a number too, but names a state.
  if (monitored.property == PropertyId::presentValue && type != ObjectType::staging) {
    return GetNumericPresentValueDatatype(type);
  }
  BACnetPropertyProfile profile;
  if (!BACnetDBPropertyProfile::GetPropertyProfile(type, monitored.property, profile)) return std::nullopt;
  // A whole list or array is not a single number. With an array index the element's own datatype
  // decides.
  if (profile.IsList() || (profile.IsArray() && !monitored.arrayIndex)) return std::nullopt;
  const Datatype datatype = GetDatatype(type, monitored.property, monitored.arrayIndex);
  return IsNumeric(datatype) ? std::optional(datatype) : std::nullopt;
}

std::optional<Datatype> GetElementCOVIncrementDatatype(const MonitoredProperty& monitored) {
  if (monitored.arrayIndex) return std::nullopt;
  // Index 1 names the first element, as index 0 of a BACnet array is its length.
  return GetCOVIncrementDatatype({monitored.object, monitored.property, 1});
}

// NaN and the infinities are refused, since no finite distance would reach them. 0 is valid and
// lets any difference count.
bool IsValidCOVIncrement(float increment) { return std::isfinite(increment) && increment >= 0; }

std::optional<bool> CompareNumericChange(const BACnetAbstractSyntaxType& stored,
                                         const BACnetAbstractSyntaxType& updated, Datatype datatype, double increment,
                                         size_t position) {
  if (!IsNumeric(datatype)) return std::nullopt;
  // Copies, because either value may be held only as its octets.
  const auto before = stored.GetObjectByDatatypeAndTakeControl(datatype, position);
  const auto after = updated.GetObjectByDatatypeAndTakeControl(datatype, position);
  if (!before || !after) return std::nullopt;
  if (datatype == Datatype::real) return HasFloatMoved<BACnetPrimitiveREAL>(*before, *after, increment);
  if (datatype == Datatype::doubleReal) return HasFloatMoved<BACnetPrimitiveDOUBLE>(*before, *after, increment);
  if (datatype == Datatype::signedInteger) return HasSignedMoved(*before, *after, increment);
  return HasUnsignedMoved(*before, *after, increment);
}

std::optional<bool> HasArrayValueChanged(const BACnetAbstractSyntaxType& stored,
                                         const BACnetAbstractSyntaxType& updated, Datatype datatype, double increment) {
  // An empty side gives no answer, even if the other has elements, so this test has to precede the
  // one for a new length.
  if (stored.GetSize() == 0 || updated.GetSize() == 0) return std::nullopt;
  if (stored.GetSize() != updated.GetSize()) return true;
  for (size_t position = 0; position < stored.GetSize(); ++position) {
    const std::optional<bool> changed = CompareNumericChange(stored, updated, datatype, increment, position);
    // The first element that moved or could not be compared settles the result. For an increment
    // of 1, {10, 20, 30} against {10.5, 21, 30} ends at the second element with true.
    if (!changed || *changed) return changed;
  }
  return false;
}

bool HasPropertyValueChangedFrom(const MonitoredProperty& monitored, const BACnetAbstractSyntaxType& current,
                                 const BACnetAbstractSyntaxType& updated, const BACnetAbstractSyntaxType* increment) {
  // Equality is ruled out first because a step of 0 would let equal numbers pass as changed.
  if (current.IsEqual(updated)) return false;
  const std::optional<Datatype> datatype = GetCOVIncrementDatatype(monitored);
  if (!datatype) return true;

  // No increment means a step of 0, while an increment that holds no number leaves the step empty.
  // The branches below treat these two cases differently.
  const std::optional<double> step = increment ? increment->GetNumericValue() : 0.0;
  if (monitored.property != PropertyId::presentValue || !GetNumericPresentValueDatatype(monitored.GetObjectType())) {
    // Outside a numeric Present_Value doubt counts as a change: a step or value that cannot be
    // read as a number leaves the inequality found above to decide.
    return !increment || !step || CompareNumericChange(current, updated, *datatype, *step).value_or(true);
  }
  // For a numeric Present_Value doubt is an error instead: it is logged and no change is reported.
  if (!step) return Log().Error("cov increment numeric value does not exist");
  const std::optional<bool> changed = CompareNumericChange(current, updated, *datatype, *step);
  if (!changed) return Log().Error("current or updated numeric value does not exist");
  return *changed;
}

}  // namespace QVRBACnetStack
