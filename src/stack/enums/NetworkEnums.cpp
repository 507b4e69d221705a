#include "stack/enums/NetworkEnums.h"

namespace QVRBACnetStack {

bool BACnetProtocolLevel::IsEnumValid(uint8_t level) {
  if (NameMapOf(ProtocolLevel{}).Contains(level)) return true;
  return Log().Error("invalid enum value for protocol level =[%u]", level);
}

}  // namespace QVRBACnetStack
