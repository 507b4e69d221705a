/*
 * Judges a monitored number against a minimum and a maximum and keeps the result as underRange,
 * overRange or noFaultDetected. Run stores the number, Judge picks the reliability from it and the
 * present one, and CreateEventValues later reads the stored number again. ApplyFaultParameters has
 * to come first for the limits to be read or written as properties: it sets limitsDatatype_, on
 * which GetProperty, SetProperty and CreateEventValues depend. Both limits share that datatype,
 * and a number of another one is never converted to it.
 */
#include "stack/reporting/faults/BACnetOutOfRangeFaultAlgorithm.h"

#include "stack/host/BACnetStackCallbacks.h"
#include "stack/logic/HostProperties.h"
#include "stack/types/control/CommandPriority.h"
#include "stack/types/events/fault/BACnetFaultParameterFaultOutOfRange.h"

namespace QVRBACnetStack {
namespace {

// A refused comparison is reported as an operator of the namespace, "QVRBACnetStack::operator <" or "<=".
bool AreComparable(const OutOfRangeValue& left, const OutOfRangeValue& right, const char* comparison,
                   const LogSite& site) {
  // std::variant orders by alternative before it looks at the values, so without this check a REAL
  // 50 would count as less than an Unsigned 10.
  if (left.number.index() == right.number.index()) return true;
  return site.Error(
      "OutOfRangeValue::operator%s called with mismatched datatypes lhs=[%u] rhs=[%u] - refusing to compare",
      comparison, static_cast<unsigned>(left.GetDatatype()), static_cast<unsigned>(right.GetDatatype()));
}

// A variant holds one alternative at a time, so one of the four tests succeeds and one setter
// runs.
void Store(const OutOfRangeValue& limit, BACnetFaultParameterFaultOutOfRangeValue& field) {
  if (const auto* number = std::get_if<float>(&limit.number)) field.SetReal(*number);
  if (const auto* number = std::get_if<uint32_t>(&limit.number)) field.SetUnsigned(*number);
  if (const auto* number = std::get_if<int32_t>(&limit.number)) field.SetInteger(*number);
  if (const auto* number = std::get_if<double>(&limit.number)) field.SetDouble(*number);
}

// The name that the lines give a limits datatype; null for one that limits cannot have.
const char* FindPrimitiveName(Datatype datatype) {
  switch (datatype) {
    case Datatype::unsignedInteger:
      return "UINT";
    case Datatype::signedInteger:
      return "INT";
    case Datatype::real:
      return "REAL";
    case Datatype::doubleReal:
      return "DOUBLE";
    default:
      return nullptr;
  }
}

// Null when the host has it.
const char* FindMissingCallback(const BACnetStackCallbacks& callbacks, Datatype datatype) {
  // The default branch stands for Double. SetProperty has ruled out Datatype::none before it calls
  // this, and limitsDatatype_ otherwise comes from OutOfRangeValue::GetDatatype, which knows these
  // four.
  switch (datatype) {
    case Datatype::unsignedInteger:
      return callbacks.CallbackSetPropertyUInt ? nullptr : "CallbackSetPropertyUInt";
    case Datatype::signedInteger:
      return callbacks.CallbackSetPropertyInt ? nullptr : "CallbackSetPropertyInt";
    case Datatype::real:
      return callbacks.CallbackSetPropertyReal ? nullptr : "CallbackSetPropertyReal";
    default:
      return callbacks.CallbackSetPropertyDouble ? nullptr : "CallbackSetPropertyDouble";
  }
}

constexpr bool IsLimit(PropertyId property) {
  return property == PropertyId::faultHighLimit || property == PropertyId::faultLowLimit;
}

}  // namespace

// OutOfRangeValue

std::optional<OutOfRangeValue> OutOfRangeValue::From(const BACnetObjectBase* value) {
  // A null pointer is allowed: dynamic_cast passes it on as null, and the answer is nothing. The
  // type that GetValue returns selects the alternative of the variant, and with it the datatype.
  if (const auto* typed = dynamic_cast<const BACnetPrimitiveREAL*>(value)) return OutOfRangeValue{typed->GetValue()};
  if (const auto* typed = dynamic_cast<const BACnetPrimitiveUINT*>(value)) return OutOfRangeValue{typed->GetValue()};
  if (const auto* typed = dynamic_cast<const BACnetPrimitiveINT*>(value)) return OutOfRangeValue{typed->GetValue()};
  if (const auto* typed = dynamic_cast<const BACnetPrimitiveDOUBLE*>(value)) return OutOfRangeValue{typed->GetValue()};
  return std::nullopt;
}

OutOfRangeValue OutOfRangeValue::Zero() const {
  return std::visit([](auto value) { return OutOfRangeValue{decltype(value){}}; }, number);
}

std::unique_ptr<BACnetObjectBase> OutOfRangeValue::ToPrimitive() const {
  if (const auto* value = std::get_if<float>(&number)) return TryMake<BACnetPrimitiveREAL>(*value);
  if (const auto* value = std::get_if<uint32_t>(&number)) return TryMake<BACnetPrimitiveUINT>(*value);
  if (const auto* value = std::get_if<int32_t>(&number)) return TryMake<BACnetPrimitiveINT>(*value);
  return TryMake<BACnetPrimitiveDOUBLE>(std::get<double>(number));
}

Datatype OutOfRangeValue::GetDatatype() const {
  // Indexed by the position in the variant, so the order has to follow float, uint32_t, int32_t,
  // double in the declaration of number.
  constexpr Datatype kByIndex[] = {Datatype::real, Datatype::unsignedInteger, Datatype::signedInteger,
                                   Datatype::doubleReal};
  return kByIndex[number.index()];
}

bool OutOfRangeValue::operator<(const OutOfRangeValue& other) const {
  return AreComparable(*this, other, "<", LogSite::As("QVRBACnetStack::operator <")) && number < other.number;
}

// Not the same as a negated operator< with the sides exchanged: for a NaN or for two datatypes
// that would be true, and Judge would take the value as inside the range.
bool OutOfRangeValue::operator<=(const OutOfRangeValue& other) const {
  return AreComparable(*this, other, "<=", LogSite::As("QVRBACnetStack::operator <=")) && number <= other.number;
}

// Running

bool BACnetOutOfRangeFaultAlgorithm::CanObjectPropertyBeMonitoredByFault(ObjectType type, PropertyId property) const {
  return HasDatatype(type, property,
                     {Datatype::unsignedInteger, Datatype::signedInteger, Datatype::real, Datatype::doubleReal});
}

bool BACnetOutOfRangeFaultAlgorithm::SetMonitoredValue(const BACnetAbstractSyntaxType& value, ObjectType type) {
  if (!value.IsValid()) return Log().Error("monitoredValue is not valid");
  // Element 0 alone is looked at. When it is no usable number, the earlier monitoredValue_ stays.
  const std::optional<OutOfRangeValue> number = OutOfRangeValue::From(value.GetObjectAt(0));
  if (number) {
    monitoredValue_ = number;
    return true;
  }
  // An Unsigned of more than 32 bits.
  if (value.GetDatatypeAt(0) == Datatype::unsignedInteger) {
    return Log().Error("failed to get a BACnetPrimitiveUINT from the monitoredValue");
  }
  return Log().Error("invalid objectType=[%u] for FaultOutOfRange algorithm", static_cast<unsigned>(type));
}

bool BACnetOutOfRangeFaultAlgorithm::HasConfigurationError() const {
  // Tested before the limits are compared, and skipped while either side is still unknown. A REAL
  // value against Unsigned limits is thus an error whatever its number.
  if (monitoredValue_ && limitsDatatype_ != Datatype::none && monitoredValue_->GetDatatype() != limitsDatatype_) {
    return true;
  }
  // Equal limits are allowed and leave one normal value; 20 as minimum with 10 as maximum is an
  // error.
  return maximum_ < minimum_;
}

RunResult BACnetOutOfRangeFaultAlgorithm::Run(const AlgorithmInput& input, EventValues* eventValues) {
  // Has to succeed before Judge, since monitoredValue_ is dereferenced below without another test.
  if (!SetMonitoredValue(input.value, input.objectType)) return FailRun("failed to set the monitoredValue");
  if (!SetStatusFlags(input.statusFlags)) return FailRun("failed to set the statusFlags");
  const Reliability reliability = Judge(*monitoredValue_);
  return reliability == GetReliability() ? RunResult::nothing : ChangeReliability(reliability, eventValues);
}

// A NaN is neither inside the range nor outside, and so changes nothing.
Reliability BACnetOutOfRangeFaultAlgorithm::Judge(const OutOfRangeValue& value) const {
  using enum Reliability;
  const Reliability current = GetReliability();
  // A fault that this algorithm does not set is left in place, whatever the value.
  if (current != noFaultDetected && current != underRange && current != overRange) return current;
  // With limits 10 and 20, a 5 gives underRange and a 25 gives overRange, also straight from the
  // opposite fault without passing through normal. A 10 or a 20 ends either fault, because the
  // limits belong to the range. While underRange holds, another 5 fails all three tests and the
  // present reliability is returned, which Run answers with nothing. The same happens when the
  // value and the limits differ in datatype.
  if (current != underRange && value < minimum_) return underRange;
  if (current != overRange && maximum_ < value) return overRange;
  if (current != noFaultDetected && minimum_ <= value && value <= maximum_) return noFaultDetected;
  return current;
}

// The values are built here, each failure in its own words: Present_Value whatever the object type, as a number of the
// limits' datatype.
bool BACnetOutOfRangeFaultAlgorithm::CreateEventValues(EventValues& eventValues) const {
  // Emptied first and filled on the last step, so a failure in between leaves no half-built event
  // values with the caller.
  eventValues.reset();
  auto values = TryMake<ChangeOfReliability>();
  if (!values) return Log().Error("out of memory when creating the eventValues");
  const Reliability reliability = GetReliability();
  if (!values->SetReliability(reliability)) {
    return Log().Error("failed to set the reliability in the changeOfReliability notification parameters");
  }
  // In-alarm and fault both follow the reliability; the other two flags are those last given to
  // SetStatusFlags.
  if (!values->SetStatusFlags(IsFault(reliability), IsFault(reliability), IsOverridden(), IsOutOfService())) {
    return Log().Error("failed to set the statusFlags in the changeOfReliability notification parameters");
  }

  auto propertyValue = TryMake<BACnetPropertyValue>();
  if (!propertyValue) return Log().Error("out of memory when creating the propertyValue");
  if (!propertyValue->SetPropertyIdentifier(PropertyId::presentValue)) {
    return Log().Error("failed to set the propertyIdentifier of the propertyValue to presentValue");
  }
  // Without parameters there is no name, and building ends here.
  const char* typeName = FindPrimitiveName(limitsDatatype_);
  if (!typeName) return Log().Error("invalid datatype");
  // Before the first value, or when its datatype differs from the limits', a zero of the limits'
  // datatype takes its place: with REAL limits an Unsigned 7 is reported as REAL 0.
  const OutOfRangeValue number =
      monitoredValue_ && monitoredValue_->GetDatatype() == limitsDatatype_ ? *monitoredValue_ : minimum_.Zero();
  std::unique_ptr<BACnetObjectBase> primitive = number.ToPrimitive();
  // ToPrimitive may have run out of memory; the null then reaches the test below and is reported
  // there.
  auto value = primitive ? TryMake<BACnetAbstractSyntaxType>(std::move(primitive)) : nullptr;
  if (!value || !propertyValue->SetValue(std::move(value))) {
    return Log().Error("failed to set the %s value to the propertyValue", typeName);
  }

  propertyValue->Revalidate();
  if (!values->InsertPropertyValueAndTakeControl(std::move(propertyValue))) {
    return Log().Error("failed to insert the propertyValue into the changeOfReliability notification parameters");
  }
  eventValues = std::move(values);
  return true;
}

// The limits as properties

void BACnetOutOfRangeFaultAlgorithm::Reset() {
  // Unsigned limits 10 and 20 become Unsigned 0 and 0. Assigning a new object to *this would make
  // them REAL, the variant's first alternative.
  const OutOfRangeValue minimum = minimum_.Zero();
  const OutOfRangeValue maximum = maximum_.Zero();
  // This assigns the base class part alone. The members of this class are reset one by one below,
  // and a new member needs its own line here.
  BACnetFaultAlgorithm::Reset();
  minimum_ = minimum;
  maximum_ = maximum;
  limitsDatatype_ = Datatype::none;
  monitoredValue_.reset();
}

// Until it has limits, it says so for whatever property it is asked.
PropertyResult BACnetOutOfRangeFaultAlgorithm::GetProperty(const PropertyRead& read) const {
  if (limitsDatatype_ == Datatype::none) {
    Log().Error("invalid datatype=[%u] for FaultOutOfRange algorithm", static_cast<unsigned>(limitsDatatype_));
    return PropertyResult::declined;
  }
  if (!IsLimit(read.property)) return PropertyResult::declined;
  // IsLimit has left two properties, so what is not the high limit is the low one.
  return read.AnswerWith((read.property == PropertyId::faultHighLimit ? maximum_ : minimum_).ToPrimitive());
}

PropertyResult BACnetOutOfRangeFaultAlgorithm::SetProperty(const ObjectContext& context, const PropertyWrite& write) {
  // This check and the next come before the property is looked at, so they answer a write of any
  // property.
  if (limitsDatatype_ == Datatype::none) {
    return Error(write.error, ErrorClass::property, ErrorCode::invalidDataType,
                 "Invalid datatype for BACnetOutOfRangeFaultAlgorithm=[%u]", static_cast<unsigned>(limitsDatatype_));
  }
  if (const char* callback = FindMissingCallback(context.callbacks, limitsDatatype_)) {
    Log().Error("missing %s to validate lowLimit, highLimit, and deadband properties", callback);
    return PropertyResult::declined;
  }
  if (!IsLimit(write.property)) return PropertyResult::declined;

  // May be null when the value holds nothing of the limits' datatype. From then gives nothing and
  // the write is refused, so a stored limit keeps the datatype that both share.
  const BACnetObjectBase* written = write.value.GetObjectByDatatype(limitsDatatype_);
  const std::optional<OutOfRangeValue> limit = OutOfRangeValue::From(written);
  if (!limit) return write.Refuse(ErrorCode::invalidDataType);
  const HostWrite hostWrite{context.callbacks, context.AddressOf(write.property, write.arrayIndex),
                            kLowestCommandPriority};
  ErrorCode code = ErrorCode::success;
  // The host is asked before the limit is stored, so its refusal leaves the old one in force. The
  // two limits are not compared here: with 10 to 20, a low limit of 30 that the host accepts is
  // stored, and HasConfigurationError then answers true.
  if (!UseCallbackSetProperty(hostWrite, limitsDatatype_, written, code)) {
    return SetErrorFromHostErrorCode(write.error, code);
  }
  (write.property == PropertyId::faultHighLimit ? maximum_ : minimum_) = *limit;
  return PropertyResult::served;
}

// Fault_Parameters

bool BACnetOutOfRangeFaultAlgorithm::ApplyFaultParameters(const BACnetFaultParameterBase& arm) {
  // Guards the static_cast below, which does not check the type of the arm.
  if (!IsOwnArm(arm)) return false;
  const auto& range = static_cast<const BACnetFaultParameterFaultOutOfRange&>(arm);
  const auto minimum = OutOfRangeValue::From(range.minNormalValue.GetNumber());
  const auto maximum = OutOfRangeValue::From(range.maxNormalValue.GetNumber());
  // Both limits are checked before either is assigned, so a refusal keeps the earlier pair and its
  // datatype. An arm without a number in one of its limits is refused here too.
  if (!minimum || !maximum || minimum->GetDatatype() != maximum->GetDatatype()) {
    return Log().Error("fault-out-of-range min/max normal values carry different CHOICE arms - refusing");
  }
  minimum_ = *minimum;
  maximum_ = *maximum;
  // From here on the limits can be read and written as properties. The minimum speaks for both, as
  // their datatypes were found equal.
  limitsDatatype_ = minimum_.GetDatatype();
  return true;
}

bool BACnetOutOfRangeFaultAlgorithm::BuildFaultParameters(BACnetFaultParameter& parameters) const {
  auto arm = TryMake<BACnetFaultParameterFaultOutOfRange>();
  if (!arm) return Log().Error("Out of memory when building the fault-out-of-range fault parameters");
  // The limits are taken as they stand, without a look at limitsDatatype_; a new algorithm gives
  // REAL 0 for both.
  Store(minimum_, arm->minNormalValue);
  Store(maximum_, arm->maxNormalValue);
  // Store reports nothing itself, so this is where limits that the arm does not accept come to
  // light, before ownership passes to the parameters.
  if (!arm->UpdateValidity()) return Log().Error("failed to build the fault-out-of-range normal values");
  return parameters.SetParameterAndTakeControl(std::move(arm));
}

}  // namespace QVRBACnetStack
