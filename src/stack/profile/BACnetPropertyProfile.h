#pragma once

#include "stack/encoding/Datatype.h"

namespace QVRBACnetStack {

// What the stack knows about one property of one object type, in two octets.
class BACnetPropertyProfile {
 public:
  constexpr void Clear() { *this = {}; }

  constexpr void Set(bool required, bool writable, Datatype valueDatatype, bool array, bool list, bool subscribable) {
    required_ = required;
    writable_ = writable;
    subscribable_ = subscribable;
    array_ = array;
    list_ = list;
    datatype = valueDatatype;
  }

  // The standard requires the property in every object of the type (conformance code R or W).
  constexpr bool IsRequired() const { return required_; }
  constexpr bool IsWritable() const { return writable_; }
  // The property may be monitored by a change-of-value subscription. Only a device's settings grant this.
  constexpr bool IsSubscribable() const { return subscribable_; }
  // A BACnetARRAY: takes an array index, and index 0 is the number of elements.
  constexpr bool IsArray() const { return array_; }
  // A BACnetLIST: AddListElement and RemoveListElement apply.
  constexpr bool IsList() const { return list_; }

  constexpr void SetWritable(bool writable) { writable_ = writable; }
  constexpr void SetSubscribable(bool subscribable) { subscribable_ = subscribable; }

  bool operator==(const BACnetPropertyProfile&) const = default;

 private:
  bool required_ : 1 = false;
  bool writable_ : 1 = false;
  bool subscribable_ : 1 = false;
  bool array_ : 1 = false;
  bool list_ : 1 = false;

 public:
  // The datatype of one value; of one element for an array or a list.
  Datatype datatype = Datatype::null;
};

static_assert(sizeof(BACnetPropertyProfile) == 2);

}  // namespace QVRBACnetStack
