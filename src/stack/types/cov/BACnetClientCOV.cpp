#include "stack/types/cov/BACnetClientCOV.h"

#include "stack/encoding/codec/Fields.h"

namespace QVRBACnetStack {

// BACnetClientCOV ::= CHOICE { real-increment REAL, default-increment NULL }
constinit const Schema BACnetClientCOV::kSchema{
    .name = "BACnetClientCOV",
    .datatype = Datatype::clientCov,
    .typeName = "BACnetClientCOV",
    .invalid = "Invalid ClientCOV object",
    .arms =
        {
            Application<&BACnetClientCOV::realIncrement_>("RealIncrement").LoggedAs("real increment"),
            Application<&BACnetClientCOV::defaultIncrement_>("DefaultIncrement").LoggedAs("default increment"),
        },
    .badTag = {"Failed to decode tag", UnlessSet(RejectReason::invalidTag)},
    .wrongTagClass = "BACnetClientCOV must be an application-tagged REAL or NULL",
    .unknownArm = "Failed to decode tag",
    .comparesEveryArm = true,
};

}  // namespace QVRBACnetStack
