#pragma once

#include <memory>

#include "stack/encoding/codec/BACnetConstructed.h"
#include "stack/encoding/containers/BACnetSequenceOf.h"

namespace QVRBACnetStack {

// Answers `copy`; null, with a line, when there is none or it lacks entries of `source`.
std::unique_ptr<BACnetObjectBase> AcceptLiftListCopy(const BACnetConstructed& source,
                                                     std::unique_ptr<BACnetConstructed> copy);

// A value of a Lift object that is one list. It is invalid until it is decoded or given an entry.
template <class Derived, class Entry>
class LiftList : public Constructed<Derived> {
 public:
  std::unique_ptr<BACnetObjectBase> Clone() const override {
    return AcceptLiftListCopy(*this, TryMake<Derived>(static_cast<const Derived&>(*this)));
  }

 protected:
  // A null or invalid entry is refused, and stays the caller's.
  bool Insert(std::unique_ptr<Entry>&& entry) {
    return entry && entry->IsValid() && entries_.InsertObjectAndTakeControl(std::move(entry)) && this->MarkValid();
  }

  BACnetSequenceOf<Entry> entries_;
};

}  // namespace QVRBACnetStack
