#include "stack/encoding/codec/Owned.h"

#include <typeinfo>

#include "stack/encoding/codec/Reporter.h"
#include "stack/log/BACnetStackLog.h"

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
      // Every copy in the stack names its owner or the method it serves; one that names neither is told as the
      // Clone of the value that failed.
      const BACnetObjectBase& uncloned = *other.value_;
      Log().InClass(typeid(uncloned), "Clone").Error("failed to clone value");
    }
  }
  value_ = std::move(clone);
  return *this;
}

}  // namespace QVRBACnetStack
