// Values that the access-control objects have in common.

#pragma once

#include <vector>

#include "stack/types/references/BACnetDeviceObjectReference.h"
#include "stack/types/time/BACnetDateTime.h"

namespace QVRBACnetStack {

using ObjectReferences = std::vector<BACnetDeviceObjectReference>;

// Names no object of that type.
inline BACnetDeviceObjectReference UnsetReference(ObjectType type) {
  return {std::nullopt, type, BACnetObjectIdentifier::kNoInstance};
}

inline BACnetDateTime UnspecifiedDateTime() {
  BACnetDateTime unspecified;
  unspecified.SetUnspecified();
  return unspecified;
}

// Answers how many references named the old device.
inline size_t UpdateDeviceInstance(ObjectReferences& references, uint32_t oldInstance, uint32_t newInstance) {
  size_t changed = 0;
  for (auto& reference : references) changed += reference.UpdateDeviceInstance(oldInstance, newInstance);
  return changed;
}

}  // namespace QVRBACnetStack
