/*
 * Checks the three octets of a day pattern, both before storing them and on a value already held.
 */
#include "stack/types/time/BACnetWeekNDay.h"

#include <array>
#include "stack/encoding/primitives/BACnetPrimitiveDATE.h"

namespace QVRBACnetStack {
namespace {

// Zero is refused, as the ranges start at 1.
bool IsAnyOrUpTo(uint8_t octet, uint8_t highest) {
  return octet == BACnetWeekNDay::kAny || (octet >= 1 && octet <= highest);
}

bool AreInRange(uint8_t month, uint8_t weekOfMonth, uint8_t dayOfWeek) {
  return IsAnyOrUpTo(month, BACnetPrimitiveDATE::kEvenMonths) &&
         IsAnyOrUpTo(weekOfMonth, BACnetWeekNDay::kMaxWeekOfMonth) &&
         IsAnyOrUpTo(dayOfWeek, BACnetPrimitiveDATE::kSunday);
}

}  // namespace

bool BACnetWeekNDay::SetValue(uint8_t month, uint8_t weekOfMonth, uint8_t dayOfWeek) {
  return AreInRange(month, weekOfMonth, dayOfWeek) &&
         BACnetPrimitiveOctSTRING::SetValue(std::array{month, weekOfMonth, dayOfWeek});
}

bool BACnetWeekNDay::IsWellFormed() const {
  // The length must be tested too: for any other length the getters give kAny, which AreInRange
  // accepts.
  return GetLength() == kLength && AreInRange(GetMonth(), GetWeekOfMonth(), GetDayOfWeek());
}

}  // namespace QVRBACnetStack
