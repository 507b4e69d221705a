#include "stack/encoding/codec/Owned.h"

#include <typeinfo>

#include "stack/encoding/codec/BACnetConstructed.h"
#include "stack/encoding/codec/BoundField.h"
#include "stack/encoding/codec/Reporter.h"
#include "stack/log/BACnetStackLog.h"

namespace QVRBACnetStack {
namespace {

const Field* FindRowHolding(const Schema& schema, const ICodable& owner, const BACnetObjectBase& value) {
  for (const Field& field : schema.Rows()) {
    if (field.group) {
      if (const Field* row = FindRowHolding(*field.group, owner, value)) return row;
    } else if (BoundField(field, owner).Get() == &value) {
      return &field;
    }
  }
  return nullptr;
}

// A value whose Clone writes a line of its own when it fails has told the failure in its Clone's name already.
bool HasToldItsOwnCloneFailure(const BACnetObjectBase& value) {
  const auto* constructed = dynamic_cast<const BACnetConstructed*>(&value);
  return constructed && constructed->GetSchema().cloneFailed != kSilent &&
         !constructed->GetSchema().isCopyNotMadeSilent;
}

}  // namespace

bool OwnedValue::CopyOf::TellByRow(const BACnetObjectBase& value, size_t index) const {
  if (!owner_ || !source_) return false;
  const Field* row = FindRowHolding(*owner_, *source_, value);
  if (!row || !row->copyFailed) return false;
  Reporter(*owner_, owner_->copiedBy).Say(row->copyFailed, {index});
  hasToldRowLine_ = true;
  return true;
}

bool OwnedValue::CopyOf::TellItemNotCopied(const BACnetObjectBase& list, size_t index) {
  return current_ && current_->TellByRow(list, index);
}

OwnedValue& OwnedValue::operator=(const OwnedValue& other) {
  if (this == &other) return *this;
  std::unique_ptr<BACnetObjectBase> clone = other.value_ ? other.value_->Clone() : nullptr;
  if (other.value_ && !clone) {
    const CopyOf* copy = CopyOf::current_;
    if (copy && copy->TellByRow(*other.value_, 0)) {
      // The row's own line.
    } else if (copy && copy->owner_) {
      Reporter(*copy->owner_, copy->owner_->copiedBy).Say(copy->owner_->copyFailed);
    } else if (copy) {
      copy->site_->Error("failed to clone value");
    } else if (!HasToldItsOwnCloneFailure(*other.value_)) {
      // Every copy in the stack names its owner or the method it serves; one that names neither is told as the
      // Clone of the value that failed.
      const BACnetObjectBase& uncloned = *other.value_;
      Log().InClass(typeid(uncloned), "Clone").Error("failed to clone value");
    }
  } else if (clone && other.value_->IsValid() && !clone->IsValid()) {
    const CopyOf* copy = CopyOf::current_;
    if (copy && copy->owner_) Reporter(*copy->owner_, copy->owner_->copiedBy).Say(copy->owner_->copiedInvalid);
  }
  value_ = std::move(clone);
  return *this;
}

}  // namespace QVRBACnetStack
