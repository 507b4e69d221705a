#pragma once

#include "stack/encoding/codec/Fields.h"
#include "stack/types/sc/BACnetSCConnectionStatus.h"

namespace QVRBACnetStack {

template <auto Member>
BACnetObjectBase* FindInErrorState(ICodable& owner) {
  if (!static_cast<BACnetSCConnectionStatus&>(owner).IsInErrorState()) return nullptr;
  return codec::detail::FindMember<Member>(owner);
}

// An OPTIONAL field of a connection status that is always decoded, but is absent to every other operation unless the
// connection is in an error state.
template <auto Member>
constexpr Field ErrorStateField(uint8_t tag, const char* renderName, const char* encodeFailed = kSilent) {
  Field field = Context<Member>(tag, renderName, kSilent, encodeFailed).Optional();
  field.reach = [](ICodable& owner, Field::Access access, uint8_t applicationTag) -> BACnetObjectBase* {
    if (access == Field::Access::get && !static_cast<BACnetSCConnectionStatus&>(owner).IsInErrorState()) return nullptr;
    return Context<Member>(0, "").reach(owner, access, applicationTag);
  };
  field.find = &FindInErrorState<Member>;
  return field;
}

}  // namespace QVRBACnetStack
