// The copy of a value class whose members hold storage of their own: text, octets, bits, a list, or a value that does.

#pragma once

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

}  // namespace QVRBACnetStack
