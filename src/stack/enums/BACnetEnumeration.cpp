/*
 * Tests a number against an enumeration's highest value and logs a refusal under a method name
 * built from typeName.
 */
#include "stack/enums/BACnetEnumeration.h"

#include <cstdio>

namespace QVRBACnetStack {

bool EnumDomain::Admits(uint32_t value, const char* typeName) const {
  if (value <= highest_) return true;
  // snprintf cuts a longer name to fit.
  char method[96];
  std::snprintf(method, sizeof method, "QVRBACnetStack::BACnet%s::SetValue", typeName);
  return site_.Named(method).Error("%s: %u", refusal_, value);
}

}  // namespace QVRBACnetStack
