/*
 * Keeps the states of a device's objects in a map that owns them: Insert takes a state over, Find
 * lends it, and Take hands ownership back to the caller.
 */
#include "stack/objects/ObjectStateRegistry.h"

#include "stack/objects/MoveEntry.h"

namespace QVRBACnetStack {

ObjectState* ObjectStateRegistry::Find(BACnetObjectIdentifier object) const {
  const auto entry = states_.find(object);
  return entry == states_.end() ? nullptr : entry->second.get();
}

ObjectState* ObjectStateRegistry::Insert(BACnetObjectIdentifier object, std::unique_ptr<ObjectState> state) {
  if (!state || states_.contains(object)) return nullptr;
  // Taken before the move empties `state`. The address holds through Renumber, which moves the map
  // node and not the state.
  ObjectState* const inserted = state.get();
  return TryAllocate([&] { states_.emplace(object, std::move(state)); }) ? inserted : nullptr;
}

std::unique_ptr<ObjectState> ObjectStateRegistry::Take(BACnetObjectIdentifier object) {
  auto node = states_.extract(object);
  return node ? std::move(node.mapped()) : nullptr;
}

void ObjectStateRegistry::Renumber(BACnetObjectIdentifier from, BACnetObjectIdentifier to) {
  MoveEntry(states_, from, to);
}

}  // namespace QVRBACnetStack
