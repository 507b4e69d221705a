/*
 * Looks names up by binary search, so the tables must be in ascending order.
 */
#include "stack/encoding/EnumNames.h"

#include "stack/encoding/ErrorCodes.h"
#include "stack/encoding/ObjectType.h"
#include "stack/encoding/PropertyId.h"

namespace QVRBACnetStack {

std::string_view EnumNameMap::Find(uint32_t value) const {
  const auto found = std::ranges::lower_bound(names_, value, {}, &EnumName::value);
  // The search stops at the first value not below the one sought, which may be a larger one.
  return found != names_.end() && found->value == value ? found->name : std::string_view();
}

template const EnumNameMap& NameMapOf(ErrorCode);
template const EnumNameMap& NameMapOf(ObjectType);
template const EnumNameMap& NameMapOf(PropertyId);

}  // namespace QVRBACnetStack
