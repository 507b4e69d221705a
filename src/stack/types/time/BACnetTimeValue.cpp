/*
 * Describes a time followed by one primitive value as a schema for the shared codec, and turns the
 * time into a number that can be ordered. The schema ties both members to their tags and error
 * texts, and neither may carry a context tag.
 */
#include "stack/types/time/BACnetTimeValue.h"

#include "stack/encoding/codec/Fields.h"

namespace QVRBACnetStack {
namespace {

constexpr uint8_t kUnspecified = BACnetPrimitiveTIME::kUnspecified;

uint32_t ZeroIfUnspecified(uint8_t octet) { return octet == kUnspecified ? 0 : octet; }

}  // namespace

// BACnetTimeValue ::= SEQUENCE { time Time, value ABSTRACT-SYNTAX.&Type -- any primitive datatype }
constinit const Schema BACnetTimeValue::kSchema{
    .name = "BACnetTimeValue",
    .datatype = Datatype::timeValue,
    .typeName = "BACnetTimeValue",
    .noInput = "BACnetTimeValue::Decode - Invalid parameters",
    .noRoom = "BACnetTimeValue::Encode - Out of buffer space, segmentation not supported",
    .invalid = "BACnetTimeValue::Encode - Invalid TimeValue object",
    .fields = {
        Application<&BACnetTimeValue::time_>("", "BACnetTimeValue::Decode - Failed to decode the Time",
                                             "BACnetTimeValue::Encode - Failed to encode the Time")
            .ApplicationOnly("BACnetTimeValue time is not application-tagged"),
        AnyPrimitive<&BACnetTimeValue::value_>(
            "", "BACnetTimeValue::Decode - Failed to decode the value primitive datatype=[%u]",
            "BACnetTimeValue::Encode - Failed to encode the value")
            .OnBadTag({"BACnetTimeValue::Decode - Failed to decode the value tag", RejectReason::other})
            .ApplicationOnly("BACnetTimeValue::Decode - value must be a primitive application type, got a context tag")
            .OnUnknownTag("BACnetTimeValue::Decode - invalid application tag number=[%u]"),
    }};

// Takes ownership of the value. A null one leaves the object invalid, since IsValid also asks for
// value_.
BACnetTimeValue::BACnetTimeValue(const BACnetPrimitiveTIME& time, std::unique_ptr<BACnetPrimitiveBase> value)
    : time_(time) {
  value_ = std::move(value);
  // Comes after both members are set, because validity depends on the two.
  Revalidate();
}

// The second and hundredths may stay unspecified, since ToHundredths counts those as 0.
bool BACnetTimeValue::IsSpecific(const BACnetPrimitiveTIME& time) {
  return time.IsValid() && time.GetHour() != kUnspecified && time.GetMinute() != kUnspecified;
}

// Call it only when IsSpecific holds: an unspecified hour or minute is not replaced here and would
// enter the sum as a number. 08:30:15.50 gives 30615 seconds and so 3061550.
uint32_t BACnetTimeValue::ToHundredths(const BACnetPrimitiveTIME& time) {
  const uint32_t seconds = (time.GetHour() * 60u + time.GetMinute()) * 60u + ZeroIfUnspecified(time.GetSecond());
  return seconds * 100u + ZeroIfUnspecified(time.GetHundredths());
}

}  // namespace QVRBACnetStack
