#include "stack/services/device/BACnetPasswordRequest.h"

#include <new>

#include "stack/log/BACnetStackLog.h"

namespace QVRBACnetStack {

std::string BACnetPasswordRequest::GetPassword() const {
  if (!HasPassword()) return {};
  try {
    return std::string(password_.GetValue());
  } catch (const std::bad_alloc&) {
    Log().Error("Out of memory");
    return {};
  }
}

}  // namespace QVRBACnetStack
