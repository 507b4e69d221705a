/*
 * Gives the shared value arms their tag numbers for a sample that stands in a list, while setting
 * and storing are inherited from BACnetLoggedValue.
 */
#include "stack/types/logs/BACnetSingleLogData.h"

#include "stack/types/logs/LoggedValueArms.h"

namespace QVRBACnetStack {

// Tags start at 0 here, so failure is 0 + 7 = 7 and anyValue follows at 8. The order of the rows
// matches the Type enum.
constinit const Schema BACnetSingleLogData::kSchema{
    .name = "BACnetSingleLogData",
    .datatype = Datatype::singleLogData,
    .arms =
        {
            LoggedValueArms::Boolean(booleanValue),
            LoggedValueArms::Real(realValue),
            LoggedValueArms::Enumerated(enumeratedValue),
            LoggedValueArms::Unsigned(unsignedValue),
            LoggedValueArms::Integer(integerValue),
            LoggedValueArms::Bitstring(bitstringValue),
            LoggedValueArms::Null(nullValue),
            LoggedValueArms::Failure(failure),
            LoggedValueArms::Any(anyValue),
        },
    .badTag = "Failed to decode tag",
    .wrongTagClass = "tag is not a context tag as expected",
    .unknownArm = "invalid context tag",
    .noArm = "Invalid context",
};

BACnetSingleLogData::BACnetSingleLogData(ErrorClass errorClass, ErrorCode errorCode) {
  if (!SetFailure(errorClass, errorCode)) Log().Error("failed to set failure");
}

}  // namespace QVRBACnetStack
