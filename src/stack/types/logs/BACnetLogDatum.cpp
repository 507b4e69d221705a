/*
 * Adds a status bit string at tag 0 and a time change at tag 9 to the value arms that come from
 * BACnetLoggedValue. The schema takes its shared rows from LoggedValueArms, and the setters here
 * pass their new arm to the inherited Store.
 */
#include "stack/types/logs/BACnetLogDatum.h"

#include "stack/types/logs/LoggedValueArms.h"

namespace QVRBACnetStack {

// The tags from booleanValue to failure must stay consecutive, because TagOf adds an offset to
// booleanValue: integer is 1 + 4 = 5. As timeChange stands between failure and anyValue, GetTags
// has to give anyValue separately.
constinit const Schema BACnetLogDatum::kSchema{
    .name = "BACnetLogDatum",
    .datatype = Datatype::logDatum,
    .arms =
        {
            ContextArm<BACnetPrimitiveBitSTRING>(logStatus, "LogStatus", "failed to decode the log status",
                                                 "failed to encode logStatus")
                .LengthWithin(0, kMaxBitCount, {"failed to extract bitstring from log status", AbortReason::other}),
            LoggedValueArms::Boolean(booleanValue),
            LoggedValueArms::Real(realValue),
            LoggedValueArms::Enumerated(enumeratedValue),
            LoggedValueArms::Unsigned(unsignedValue),
            LoggedValueArms::Integer(integerValue),
            LoggedValueArms::Bitstring(bitstringValue),
            LoggedValueArms::Null(nullValue),
            LoggedValueArms::Failure(failure),
            ContextArm<BACnetPrimitiveREAL>(timeChange, "TimeChange", "failed to decode the time change",
                                            "failed to encode timeChange"),
            LoggedValueArms::Any(anyValue),
        },
    .badTag = "Failed to decode tag",
    .wrongTagClass = "tag is not a context tag as expected",
    .unknownArm = "invalid context tag",
};

BACnetLogDatum::BACnetLogDatum(ErrorClass errorClass, ErrorCode errorCode) {
  if (!SetFailure(errorClass, errorCode)) Log().Error("failed to set failure");
}

// A float fits two arms, so the type decides. With another type, such as booleanValue, the error
// is logged and no arm is set.
BACnetLogDatum::BACnetLogDatum(float value, Type type) {
  if (type == realValue) {
    if (!SetRealValue(value)) Log().Error("failed to set real value");
  } else if (type == timeChange) {
    if (!SetTimeChange(value)) Log().Error("failed to set time change");
  } else {
    Log().Error("invalid logDatumType for real value, need either realValue or timeChange");
  }
}

BACnetLogDatum::BACnetLogDatum(const BACnetPrimitiveBitSTRING& bits, Type type) {
  if (type == logStatus) {
    if (!SetLogStatus(bits)) Log().Error("failed to set log status");
  } else if (type == bitstringValue) {
    if (!SetBitstringValue(bits)) Log().Error("failed to set bitstring value");
  } else {
    Log().Error("invalid logDatumType for bitstring value, need either logStatus or bitstringValue");
  }
}

bool BACnetLogDatum::SetLogStatus(const BACnetPrimitiveBitSTRING& status) {
  if (IsWithinBitLimit(status)) return Store(logStatus, status.Clone(), "logStatus");
  // Without this a refused status would leave the earlier arm in place, to be read as if it were
  // current.
  Reset();
  return Log().Error("the log status bit string is not valid");
}

// TryMake gives null when memory runs out, and Store reports that under the name passed last.
bool BACnetLogDatum::SetTimeChange(float seconds) {
  return Store(timeChange, TryMake<BACnetPrimitiveREAL>(seconds), "timeChange");
}

}  // namespace QVRBACnetStack
