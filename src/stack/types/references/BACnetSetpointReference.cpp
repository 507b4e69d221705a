#include "stack/types/references/BACnetSetpointReference.h"

#include "stack/encoding/codec/Fields.h"

namespace QVRBACnetStack {

// BACnetSetpointReference ::= SEQUENCE { setpoint-reference [0] BACnetObjectPropertyReference OPTIONAL }
constinit const Schema BACnetSetpointReference::kSchema{
    .name = "BACnetSetpointReference",
    .datatype = Datatype::setpointReference,
    .mayBeEmpty = true,
    .rendersTags = false,
    .fields = {
        Context<&BACnetSetpointReference::setpointReference_>(
            0, "SetpointReference", "setpointReference is present but malformed", "Failed to encode setpoint-reference")
            .StrictlyOptionalBeforeAnyTag()
            .Records(RejectReason::invalidTag),
    }};

}  // namespace QVRBACnetStack
