/*
 * Stores property values in a map of maps, by object and then by property, and owns them. Writing
 * makes the entries it needs; reading makes none. When an object is renumbered, its whole inner
 * map goes along under the new identifier.
 */
#include "stack/database/BACnetStackStoredDBObjectPropertyValues.h"

#include "stack/log/BACnetStackLog.h"
#include "stack/objects/MoveEntry.h"

namespace QVRBACnetStack {

bool BACnetStackStoredDBObjectPropertyValues::SetValueAndTakeControl(
    BACnetObjectIdentifier object, PropertyId property, std::unique_ptr<BACnetAbstractSyntaxType>&& value) {
  if (!value) return Log().Error("value does not exist");
  // The slot is made before the value is moved: a refusal for want of memory leaves the value with the caller.
  std::unique_ptr<BACnetAbstractSyntaxType>* stored = nullptr;
  // The subscripts find existing entries or make missing ones, so a second write to a property
  // reuses its slot. The pointer stays good after the lambda because map entries do not move.
  if (!TryAllocate([&] { stored = &objects_[object][property]; })) {
    return Log().Error("Could not create BACnetStackStoredDBPropertyValues. Out of memory?");
  }
  TakeOver(*stored, std::move(value));
  return true;
}

const BACnetAbstractSyntaxType* BACnetStackStoredDBObjectPropertyValues::GetValue(BACnetObjectIdentifier object,
                                                                                  PropertyId property) const {
  // A lookup with find leaves the map as it is. A subscript would add an entry, and HasObject
  // would then answer true for an object without values.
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
