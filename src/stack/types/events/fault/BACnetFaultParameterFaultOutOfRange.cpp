/*
 * Describes a normal range whose ends are each a choice among four number types. A setter clears
 * the choice, fills one member and marks the value valid. GetNumber and GetElements then find that
 * member through the schema, without a branch for each type. Setting an end does not touch the
 * range that contains it, so UpdateValidity has to follow.
 */
#include "stack/types/events/fault/BACnetFaultParameterFaultOutOfRange.h"

#include "stack/encoding/codec/BoundField.h"
#include "stack/encoding/codec/Fields.h"
#include "stack/encoding/rendering/RenderElementList.h"
#include "stack/encoding/rendering/RenderedText.h"

namespace QVRBACnetStack {
namespace {

using OutOfRange = BACnetFaultParameterFaultOutOfRange;
using OutOfRangeValue = BACnetFaultParameterFaultOutOfRangeValue;

}  // namespace

// The order of the rows fixes the positions that GetElements shows: real 0, unsigned 1, double 2,
// integer 3.
constinit const Schema OutOfRangeValue::kSchema{
    .name = "BACnetFaultParameterFaultOutOfRangeValue",
    .datatype = Datatype::faultParameterFaultOutOfRangeValue,
    .typeName = "FaultOutOfRangeValue",
    .arms =
        {
            Application<&OutOfRangeValue::real_>("Real").LoggedAs("real"),
            Application<&OutOfRangeValue::unsigned_>("Unsigned").LoggedAs("unsigned"),
            Application<&OutOfRangeValue::double_>("Double").LoggedAs("double"),
            Application<&OutOfRangeValue::integer_>("Integer").LoggedAs("integer"),
        },
    .badTag = {"Failed to decode tag", kRecordNothing},
    .unknownArm = "invalid tag for %s",
    .noArm = "Invalid %s, must have real, unsigned, double, or integer",
    .comparesEveryArm = true,
};

// Reset comes first so that two members are never valid together, as after SetUnsigned(5) and then
// SetReal(1.5). The price is that a failed call has already dropped the old number.
bool OutOfRangeValue::SetReal(float value) {
  Reset();
  if (!real_.SetValue(value)) return Log().Error("failed to set the real value");
  return MarkValid();
}

bool OutOfRangeValue::SetUnsigned(uint32_t value) {
  Reset();
  if (!unsigned_.SetValue(value)) return Log().Error("failed to set the unsigned value");
  return MarkValid();
}

bool OutOfRangeValue::SetDouble(double value) {
  Reset();
  if (!double_.SetValue(value)) return Log().Error("failed to set the double value");
  return MarkValid();
}

// The setter decides the type, not the number: SetInteger(5) and SetUnsigned(5) choose different
// arms.
bool OutOfRangeValue::SetInteger(int32_t value) {
  Reset();
  if (!integer_.SetValue(value)) return Log().Error("failed to set the integer value");
  return MarkValid();
}

const BACnetObjectBase* OutOfRangeValue::GetNumber() const {
  const Field* arm = FindChosenArm(kSchema, *this);
  // A schema row describes a member for all objects; BoundField ties it to this one.
  return arm ? BoundField(*arm, *this).Get() : nullptr;
}

// The alternatives travel under application tags, but are shown with their positions for tag numbers.
bool OutOfRangeValue::GetElements(RenderElementList& elements) const {
  return RenderedParts([&]() -> bool {
    // An empty value counts as success with nothing to show, and the early exit keeps the null
    // from GetNumber from being dereferenced. A chosen double is the third row, so it is shown
    // with number 2.
    const Field* arm = FindChosenArm(kSchema, *this);
    return !arm ||
           elements.AddElement(*GetNumber(), arm->renderName, static_cast<uint16_t>(arm - kSchema.arms.begin()));
  });
}

// Both ends have the same type, so context tags 0 and 1 tell them apart. The application tag
// inside each gives the number type.
constinit const Schema OutOfRange::kSchema{
    .name = "BACnetFaultParameterFaultOutOfRange",
    .datatype = Datatype::faultParameter,
    .typeName = "FaultOutOfRange",
    .fields =
        {
            Context<&OutOfRange::minNormalValue>(0, "MinNormalValue").LoggedAs("minNormalValue"),
            Context<&OutOfRange::maxNormalValue>(1, "MaxNormalValue").LoggedAs("maxNormalValue"),
        },
};

}  // namespace QVRBACnetStack
