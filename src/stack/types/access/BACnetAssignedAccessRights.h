#pragma once

#include "stack/encoding/primitives/BACnetPrimitiveBOOL.h"
#include "stack/types/references/BACnetDeviceObjectReference.h"

namespace QVRBACnetStack {

// An Access Rights object that is assigned to a credential, and whether the assignment is in force.
class BACnetAssignedAccessRights : public Constructed<BACnetAssignedAccessRights> {
 public:
  static const Schema kSchema;

  // An invalid reference is refused and changes nothing.
  bool SetAssignedAccessRights(const BACnetDeviceObjectReference& reference);

  const BACnetDeviceObjectReference& GetAssignedAccessRights() const { return assignedAccessRights_; }
  bool IsEnabled() const { return enable_.GetValue(); }

 private:
  BACnetDeviceObjectReference assignedAccessRights_;
  BACnetPrimitiveBOOL enable_;
};

}  // namespace QVRBACnetStack
