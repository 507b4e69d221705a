#include "stack/types/time/BACnetDateTimePattern.h"

#include "stack/encoding/codec/Fields.h"

namespace QVRBACnetStack {

// BACnetDateTimePattern ::= SEQUENCE { date Date, time Time }
constinit const Schema BACnetDateTimePattern::kSchema{
    .name = "BACnetDateTimePattern",
    .datatype = Datatype::dateTimePattern,
    .noInput = kSilent,
    .noRoom = kSilent,
    .invalid = "Invalid BACnetDateTimePattern",
    .fields = {
        Application<&BACnetDateTimePattern::date_>("Date", "decode date")
            .ApplicationOnly("BACnetDateTimePattern date is not application-tagged"),
        Application<&BACnetDateTimePattern::time_>("Time", "decode time")
            .ApplicationOnly("BACnetDateTimePattern time is not application-tagged"),
    }};

}  // namespace QVRBACnetStack
