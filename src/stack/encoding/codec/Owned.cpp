#include "stack/encoding/codec/Owned.h"

#include "stack/encoding/BACnetStackLog.h"
#include "stack/encoding/codec/Reporter.h"

namespace QVRBACnetStack {

OwnedValue& OwnedValue::operator=(const OwnedValue& other) {
  if (this == &other) return *this;
  std::unique_ptr<BACnetObjectBase> clone = other.value_ ? other.value_->Clone() : nullptr;
  if (other.value_ && !clone) {
    if (const Schema* owner = CopyOf::current_) {
      Reporter(*owner, owner->copiedBy).Say(owner->copyFailed);
    } else {
      Log().Error("failed to clone value");
    }
  }
  value_ = std::move(clone);
  return *this;
}

}  // namespace QVRBACnetStack
