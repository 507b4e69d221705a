#pragma once

#include "stack/application/ServiceContext.h"
#include "stack/services/properties/BACnetWriteGroupRequest.h"

namespace QVRBACnetStack {

// Clause 15.11: writes the Present_Value of the group's Channels, which carry it on to their members.
class BACnetWriteGroupProcessor {
 public:
  static void Process(const ServiceContext& context, const BACnetWriteGroupRequest& request);
};

}  // namespace QVRBACnetStack
