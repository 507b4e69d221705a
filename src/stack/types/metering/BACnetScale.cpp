#include "stack/types/metering/BACnetScale.h"

#include "stack/encoding/codec/Fields.h"

namespace QVRBACnetStack {

// BACnetScale ::= CHOICE { float-scale [0] REAL, integer-scale [1] INTEGER }
constinit const Schema BACnetScale::kSchema{
    .name = "BACnetScale",
    .datatype = Datatype::scale,
    .encodeFailed = "Failed to encode the BACnetScale choice",
    .rendersTags = false,
    .arms =
        {
            Context<&BACnetScale::floatScale_>(0, "FloatScale", "Failed to decode float-scale"),
            Context<&BACnetScale::integerScale_>(1, "IntegerScale", "Failed to decode integer-scale"),
        },
    .badTag = {"Failed to decode the choice tag", RejectReason::other},
    .sizedByLargestArm = true,
    .unchosenIsUnequal = true,
};

}  // namespace QVRBACnetStack
