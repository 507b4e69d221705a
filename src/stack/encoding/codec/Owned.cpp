#include "stack/encoding/codec/Owned.h"

#include "stack/encoding/BACnetStackLog.h"
#include "stack/encoding/codec/Reporter.h"

namespace QVRBACnetStack {

OwnedValue& OwnedValue::operator=(const OwnedValue& other) {
  if (this == &other) return *this;
  std::unique_ptr<BACnetObjectBase> clone = other.value_ ? other.value_->Clone() : nullptr;
  if (other.value_ && !clone) {
    const CopyOf* copy = CopyOf::current_;
    if (copy && copy->owner_) {
      Reporter(*copy->owner_, copy->owner_->copiedBy).Say(copy->owner_->copyFailed);
    } else if (copy) {
      copy->site_->Error("failed to clone value");
    } else {
      Log().Error("failed to clone value");
    }
  }
  value_ = std::move(clone);
  return *this;
}

}  // namespace QVRBACnetStack
