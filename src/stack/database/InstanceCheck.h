#pragma once

#include "stack/encoding/BACnetObjectIdentifier.h"
#include "stack/log/BACnetStackLog.h"

namespace QVRBACnetStack {

// Whether an object or device can have that instance; a log line says so when it cannot.
inline bool CheckInstance(uint32_t instance, const LogSite& site = {}) {
  if (instance <= BACnetObjectIdentifier::kMaxInstance) return true;
  return site.Error(
      "Invalid Instance number.  Must be 22-bits (max value of 4194302). 4194303 is a reserved instance number.");
}

}  // namespace QVRBACnetStack
