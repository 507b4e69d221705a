#include "stack/types/metering/BACnetAccumulatorRecord.h"

#include "stack/encoding/codec/Fields.h"

namespace QVRBACnetStack {

// BACnetAccumulatorRecord ::= SEQUENCE {
//   timestamp [0] BACnetDateTime, present-value [1] Unsigned, accumulated-value [2] Unsigned,
//   accumulator-status [3] ENUMERATED }
constinit const Schema BACnetAccumulatorRecord::kSchema{
    .name = "BACnetAccumulatorRecord",
    .datatype = Datatype::accumulatorRecord,
    .rendersTags = false,
    .fields = {
        Context<&BACnetAccumulatorRecord::timestamp_>(0, "Timestamp").LoggedAs("timestamp"),
        Context<&BACnetAccumulatorRecord::presentValue_>(1, "PresentValue").LoggedAs("present-value"),
        Context<&BACnetAccumulatorRecord::accumulatedValue_>(2, "AccumulatedValue").LoggedAs("accumulated-value"),
        Context<&BACnetAccumulatorRecord::accumulatorStatus_>(3, "AccumulatorStatus")
            .LoggedAs("accumulator-status")
            .AtMost(static_cast<uint32_t>(Status::failed),
                    {"accumulatorStatus is out of the defined ENUMERATED domain: %u", RejectReason::other}),
    }};

}  // namespace QVRBACnetStack
