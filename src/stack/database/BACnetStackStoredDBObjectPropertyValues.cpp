#include "stack/database/BACnetStackStoredDBObjectPropertyValues.h"

#include "stack/encoding/BACnetStackLog.h"
#include "stack/objects/MoveEntry.h"

namespace QVRBACnetStack {

bool BACnetStackStoredDBObjectPropertyValues::SetValueAndTakeControl(
    BACnetObjectIdentifier object, PropertyId property, std::unique_ptr<BACnetAbstractSyntaxType>&& value) {
  if (!value) return Log().Error("value does not exist");
  if (TryAllocate([&] { TakeOver(objects_[object][property], std::move(value)); })) return true;
  return Log().Error("Could not create BACnetStackStoredDBPropertyValues. Out of memory?");
}

const BACnetAbstractSyntaxType* BACnetStackStoredDBObjectPropertyValues::GetValue(BACnetObjectIdentifier object,
                                                                                  PropertyId property) const {
  const auto values = objects_.find(object);
  if (values == objects_.end()) return nullptr;
  const auto value = values->second.find(property);
  return value == values->second.end() ? nullptr : value->second.get();
}

void BACnetStackStoredDBObjectPropertyValues::UpdateObjectIdentifier(BACnetObjectIdentifier from,
                                                                     BACnetObjectIdentifier to) {
  MoveEntry(objects_, from, to);
}

}  // namespace QVRBACnetStack
