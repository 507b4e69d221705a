#pragma once

#include <iterator>
#include <map>
#include <memory>

#include "stack/encoding/Downcast.h"
#include "stack/objects/ObjectState.h"

namespace QVRBACnetStack {

template <class T>
struct StateEntry {
  BACnetObjectIdentifier object;
  T& state;
};

template <class T>
class StateRange;

// Owns the states of a device's objects, at most one for each, ordered by type and then instance.
class ObjectStateRegistry {
 public:
  using Map = std::map<BACnetObjectIdentifier, std::unique_ptr<ObjectState>>;

  ObjectState* Find(BACnetObjectIdentifier object) const;
  // Null when the object has a state already, or memory runs out.
  ObjectState* Insert(BACnetObjectIdentifier object, std::unique_ptr<ObjectState> state);
  std::unique_ptr<ObjectState> Take(BACnetObjectIdentifier object);
  void Renumber(BACnetObjectIdentifier from, BACnetObjectIdentifier to);

  // The states of class T: all of them, or those of one object type.
  template <class T = ObjectState>
  StateRange<T> All() const {
    return {states_, 0, UINT32_MAX};
  }
  template <class T = ObjectState>
  StateRange<T> OfType(ObjectType type) const {
    return {states_, BACnetObjectIdentifier(type, 0).GetRaw(),
            BACnetObjectIdentifier(type, BACnetObjectIdentifier::kNoInstance).GetRaw()};
  }

 private:
  Map states_;
};

// `for (auto [object, state] : range)`. Each step finds its place again by identifier, so the loop's body may add and
// delete objects.
template <class T>
class StateRange {
 public:
  StateRange(const ObjectStateRegistry::Map& states, uint32_t first, uint32_t last) : states_(states), last_(last) {
    Settle(states_.lower_bound(BACnetObjectIdentifier::FromRaw(first)));
  }

  bool empty() const { return state_ == nullptr; }

  // The range is its own iterator.
  StateRange begin() const { return *this; }
  std::default_sentinel_t end() const { return {}; }
  bool operator==(std::default_sentinel_t) const { return empty(); }
  StateEntry<T> operator*() const { return {object_, *state_}; }
  void operator++() { Settle(states_.upper_bound(object_)); }

 private:
  void Settle(ObjectStateRegistry::Map::const_iterator entry) {
    for (state_ = nullptr; !state_ && entry != states_.end() && entry->first.GetRaw() <= last_; ++entry) {
      object_ = entry->first;
      state_ = Downcast<T>(entry->second.get());
    }
  }

  const ObjectStateRegistry::Map& states_;
  uint32_t last_;
  BACnetObjectIdentifier object_;
  T* state_ = nullptr;
};

}  // namespace QVRBACnetStack
