#pragma once

#include <map>
#include <memory>

#include "stack/encoding/BACnetObjectIdentifier.h"
#include "stack/encoding/containers/BACnetAbstractSyntaxType.h"

namespace QVRBACnetStack {

// The property values that a device keeps because neither an object's state nor the host does.
class BACnetStackStoredDBObjectPropertyValues {
 public:
  // Replaces what was stored. A refused value stays the caller's.
  bool SetValueAndTakeControl(BACnetObjectIdentifier object, PropertyId property,
                              std::unique_ptr<BACnetAbstractSyntaxType>&& value);
  // Null for none. The value lasts until it is replaced or its object is removed.
  const BACnetAbstractSyntaxType* GetValue(BACnetObjectIdentifier object, PropertyId property) const;
  bool HasObject(BACnetObjectIdentifier object) const { return objects_.contains(object); }
  void RemoveObject(BACnetObjectIdentifier object) { objects_.erase(object); }
  // Whatever was stored under `to` is dropped.
  void UpdateObjectIdentifier(BACnetObjectIdentifier from, BACnetObjectIdentifier to);

 private:
  using BACnetStackStoredDBPropertyValues = std::map<PropertyId, std::unique_ptr<BACnetAbstractSyntaxType>>;

  std::map<BACnetObjectIdentifier, BACnetStackStoredDBPropertyValues> objects_;
};

}  // namespace QVRBACnetStack
