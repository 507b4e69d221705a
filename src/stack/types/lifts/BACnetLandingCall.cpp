#include "stack/types/lifts/BACnetLandingCall.h"

#include "stack/encoding/codec/Fields.h"

namespace QVRBACnetStack {

// SEQUENCE { floor-number [0] Unsigned8, direction [1] BACnetLiftCarDirection }
constinit const Schema BACnetLandingCall::kSchema{
    .name = "BACnetLandingCall",
    .datatype = Datatype::landingCall,
    .fields = {
        Context<&BACnetLandingCall::floorNumber_>(0, "FloorNumber", "Failed to decode floorNumber",
                                                  "Failed to encode the floorNumber")
            .AtMost(UINT8_MAX, {"floorNumber=[%u] exceeds the Unsigned8 domain", kValueOutOfRange}),
        Context<&BACnetLandingCall::direction_>(1, "Direction", "Failed to decode direction",
                                                "Failed to encode the direction"),
    }};

}  // namespace QVRBACnetStack
