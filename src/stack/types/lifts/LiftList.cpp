/*
 * Decides whether a cloned list may be handed out, once for all LiftList types, so that the
 * template holds just the typed copy.
 */
#include "stack/types/lifts/LiftList.h"

#include "stack/encoding/codec/FieldCodec.h"
#include "stack/encoding/codec/Reporter.h"

namespace QVRBACnetStack {

std::unique_ptr<BACnetObjectBase> AcceptLiftListCopy(const BACnetConstructed& source,
                                                     std::unique_ptr<BACnetConstructed> copy) {
  const Schema& schema = source.GetSchema();
  // A copy constructor cannot return a failure, so a copy that exists is still compared with its
  // source before it is handed out.
  if (copy && IsWholeCopy(schema, source, *copy)) return copy;
  return Reporter(schema, "Clone").Say(copy ? schema.cloneFailed : "Out of memory when cloning %s");
}

}  // namespace QVRBACnetStack
