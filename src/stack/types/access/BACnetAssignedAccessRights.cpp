#include "stack/types/access/BACnetAssignedAccessRights.h"

#include "stack/encoding/codec/Fields.h"

namespace QVRBACnetStack {

// BACnetAssignedAccessRights ::= SEQUENCE { assigned-access-rights [0] BACnetDeviceObjectReference, enable [1] BOOLEAN
// }
constinit const Schema BACnetAssignedAccessRights::kSchema{
    .name = "BACnetAssignedAccessRights",
    .datatype = Datatype::assignedAccessRights,
    .noInput = kSilent,
    .noRoom = kSilent,
    .rendersTags = false,
    .fields = {
        Context<&BACnetAssignedAccessRights::assignedAccessRights_>(0, "AssignedAccessRights",
                                                                    "Failed to decode assigned-access-rights"),
        Context<&BACnetAssignedAccessRights::enable_>(1, "Enable", "Failed to decode enable"),
    }};

bool BACnetAssignedAccessRights::SetAssignedAccessRights(const BACnetDeviceObjectReference& reference) {
  if (!reference.IsValid())
    return Log().Error("BACnetAssignedAccessRights::SetAssignedAccessRights: reference is not valid");
  assignedAccessRights_ = reference;
  Revalidate();
  return true;
}

}  // namespace QVRBACnetStack
