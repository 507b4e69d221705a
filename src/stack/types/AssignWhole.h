// The copy of a value class whose members hold storage of their own: text, octets, bits, a list, or a value that does.

#pragma once

#include <algorithm>
#include <vector>

#include "stack/encoding/Allocation.h"
#include "stack/encoding/codec/BACnetConstructed.h"
#include "stack/encoding/codec/FieldCodec.h"
#include "stack/encoding/codec/Owned.h"
#include "stack/log/BACnetStackLog.h"

namespace QVRBACnetStack {

// Makes `target` a copy of `source` through `copyMembers`, which assigns the base and each member. When memory runs
// out in it, or a member's own copy is left without what its source holds, `target` ends reset and invalid and says
// so in its caller's name: never a valid copy that encodes less than its source, and no std::bad_alloc out of it.
template <class T, class CopyMembers>
T& AssignWhole(T& target, const T& source, CopyMembers&& copyMembers, const LogSite& site = {}) {
  if (&target == &source) return target;
  // An owned value that cannot be cloned names this copy.
  const OwnedValue::CopyOf copying(source.GetSchema(), &source);
  if (TryAllocate(copyMembers) && IsWholeCopy(source.GetSchema(), source, target)) return target;
  target.Reset();
  target.SetValid(false);
  site.Error("Out of memory");
  return target;
}

// Appends a copy of `value` to `values`: false, with `values` as they were, when memory cannot hold the copy whole.
template <class T>
bool AppendWhole(std::vector<T>& values, const T& value) {
  if (!TryAllocate([&] { values.push_back(value); })) return false;
  if (values.back().IsValid() || !value.IsValid()) return true;
  values.pop_back();
  return false;
}

// Makes `copy` a copy of `values`: false when memory cannot hold it whole.
template <class T>
bool CopyWhole(std::vector<T>& copy, const std::vector<T>& values) {
  return TryAllocate([&] { copy = values; }) && std::ranges::equal(copy, values, [](const T& made, const T& value) {
           return made.IsValid() == value.IsValid();
         });
}

}  // namespace QVRBACnetStack
