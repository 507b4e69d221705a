#include "stack/types/access/BACnetPortPermission.h"

#include "stack/encoding/codec/Fields.h"

namespace QVRBACnetStack {

// BACnetPortPermission ::= SEQUENCE { port-id [0] Unsigned8, enabled [1] BOOLEAN }
constinit const Schema BACnetPortPermission::kSchema{
    .name = "BACnetPortPermission",
    .datatype = Datatype::portPermission,
    .noInput = kSilent,
    .noRoom = kSilent,
    .invalid = "Invalid %s",
    .rendersTags = false,
    .fields = {
        Context<&BACnetPortPermission::portId_>(0, "PortId", "decode portId")
            .AtMost(UINT8_MAX,
                    {"Invalid decoded portId=[%u], must be between 0 and 255 inclusively", RejectReason::other}),
        Context<&BACnetPortPermission::enabled_>(1, "Enabled", "decode enabled"),
    }};

bool BACnetPortPermission::SetEnabled(bool enabled) {
  enabled_.SetValue(enabled);
  Revalidate();
  return true;
}

}  // namespace QVRBACnetStack
