#include "stack/encoding/codec/Owned.h"

#include "stack/encoding/BACnetStackLog.h"

namespace QVRBACnetStack {

OwnedValue& OwnedValue::operator=(const OwnedValue& other) {
  if (this == &other) return *this;
  std::unique_ptr<BACnetObjectBase> clone = other.value_ ? other.value_->Clone() : nullptr;
  if (other.value_ && !clone) Log().Error("failed to clone value");
  value_ = std::move(clone);
  return *this;
}

}  // namespace QVRBACnetStack
