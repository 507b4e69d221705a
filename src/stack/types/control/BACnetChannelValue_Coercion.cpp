// The conversion that a channel applies before it writes its value to a member property of another datatype.

#include <cmath>

#include "stack/encoding/containers/BACnetAbstractSyntaxType.h"
#include "stack/encoding/primitives/Primitives.h"
#include "stack/types/control/BACnetChannelValue.h"

namespace QVRBACnetStack {
namespace {

// The limits of the standard's coercion rules.
constexpr double kMaxWholePartOfReal = 2147483000.0;
constexpr double kMaxReal = 3.4e38;

using Value = std::unique_ptr<BACnetObjectBase>;

bool IsLightingOrColor(Datatype datatype) {
  return datatype == Datatype::lightingCommand || datatype == Datatype::xyColor || datatype == Datatype::colorCommand;
}

// The datatype to convert to for a property of `declared`; none where the value passes as it is.
Datatype GetWorkingDatatype(Datatype declared) {
  if (declared == Datatype::binaryLightingPV || declared == Datatype::optionalBinaryLightingPV)
    return Datatype::enumerated;
  const bool isPrimitive = declared != Datatype::null && declared <= Datatype::objectIdentifier;
  return isPrimitive || IsLightingOrColor(declared) ? declared : Datatype::none;
}

bool PassesUnchanged(Datatype source, Datatype target) {
  if (source == target) return true;
  if (IsLightingOrColor(source)) return false;
  return target == Datatype::none || (source == Datatype::null && !IsLightingOrColor(target));
}

// Between the datatypes that are all one unsigned 32-bit number.
bool IsSameNumber(Datatype source, Datatype target) {
  const auto isNamedNumber = [](Datatype datatype) {
    return datatype == Datatype::enumerated || datatype == Datatype::objectIdentifier;
  };
  return (source == Datatype::unsignedInteger && isNamedNumber(target)) ||
         (target == Datatype::unsignedInteger && isNamedNumber(source));
}

std::optional<double> GetNumber(const BACnetAbstractSyntaxType& source) {
  if (const auto* boolean = source.GetAs<BACnetPrimitiveBOOL>()) return boolean->GetValue() ? 1.0 : 0.0;
  if (const auto* enumerated = source.GetAs<BACnetPrimitiveENUM>()) return enumerated->GetValue();
  if (const auto* identifier = source.GetAs<BACnetPrimitiveObjectIdentifier>()) return identifier->GetValue().GetRaw();
  return source.GetNumericValue();
}

Value MakeUnsigned(double number, Datatype target) {
  if (number < 0 || number > UINT32_MAX) return nullptr;
  const auto whole = static_cast<uint32_t>(number);
  if (target == Datatype::unsignedInteger) return TryMake<BACnetPrimitiveUINT>(whole);
  if (target == Datatype::enumerated) return TryMake<BACnetPrimitiveENUM>(whole);
  return TryMake<BACnetPrimitiveObjectIdentifier>(BACnetObjectIdentifier::FromRaw(whole));
}

// `number` is finite. Every range is checked before the cast, which would be undefined outside it.
Value CoerceNumber(double number, Datatype source, Datatype target) {
  const bool isFractional = source == Datatype::real || source == Datatype::doubleReal;
  if (!isFractional && number > INT32_MAX) return nullptr;
  const bool hasWholePart = !isFractional || std::fabs(number) <= kMaxWholePartOfReal;

  switch (target) {
    case Datatype::unsignedInteger:
    case Datatype::enumerated:
      return hasWholePart ? MakeUnsigned(number, target) : nullptr;
    case Datatype::signedInteger:
      return hasWholePart ? TryMake<BACnetPrimitiveINT>(static_cast<int32_t>(number)) : nullptr;
    case Datatype::real:
      return std::fabs(number) <= kMaxReal ? TryMake<BACnetPrimitiveREAL>(static_cast<float>(number)) : nullptr;
    case Datatype::doubleReal:
      return TryMake<BACnetPrimitiveDOUBLE>(number);
    default:
      return nullptr;
  }
}

// Null when the value has no such form.
Value Convert(const BACnetAbstractSyntaxType& value, Datatype source, Datatype target) {
  // Only the primitives convert, and not one that stands inside a priority value.
  const std::optional<double> number = source <= Datatype::objectIdentifier ? GetNumber(value) : std::nullopt;
  if (!number || !std::isfinite(*number)) return nullptr;
  if (IsSameNumber(source, target)) return MakeUnsigned(*number, target);
  if (source == Datatype::objectIdentifier) return nullptr;
  if (target == Datatype::boolean) return TryMake<BACnetPrimitiveBOOL>(*number != 0);
  return CoerceNumber(*number, source, target);
}

}  // namespace

bool BACnetChannelValue::CoerceToDatatype(const BACnetAbstractSyntaxType& source, Datatype target,
                                          BACnetAbstractSyntaxType& result) {
  result.Reset();
  if (source.GetSize() != 1) return false;

  const Datatype from = source.GetDatatypeAt(0);
  const Datatype to = GetWorkingDatatype(target);
  if (!PassesUnchanged(from, to)) return result.InsertObjectAndTakeControl(Convert(source, from, to));
  result = source;
  return result.IsValid();
}

}  // namespace QVRBACnetStack
