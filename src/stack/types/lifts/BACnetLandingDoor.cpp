#include "stack/types/lifts/BACnetLandingDoor.h"

#include "stack/encoding/codec/Fields.h"

namespace QVRBACnetStack {

// SEQUENCE { floor-number [0] Unsigned8, door-status [1] BACnetDoorStatus }
constinit const Schema BACnetLandingDoor::kSchema{
    .name = "BACnetLandingDoor",
    .datatype = Datatype::landingDoor,
    .fields = {
        Context<&BACnetLandingDoor::floorNumber_>(0, "FloorNumber")
            .LoggedAs("the floorNumber")
            .AtMost(UINT8_MAX, {"FloorNumber=[%u] exceeds the Unsigned8 domain", kValueOutOfRange}),
        Context<&BACnetLandingDoor::doorStatus_>(1, "DoorStatus", "Failed to decode door status",
                                                 "Failed to encode the door status"),
    }};

}  // namespace QVRBACnetStack
