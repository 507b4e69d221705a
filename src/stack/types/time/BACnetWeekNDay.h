#pragma once

#include "stack/encoding/primitives/BACnetPrimitiveOctSTRING.h"

namespace QVRBACnetStack {

// A pattern of days (clause 21), coded and compared as an octet string of any length. A well-formed one is
//
//   | month: 1 to 12, 13 odd, 14 even | week of the month | day of the week: 1 Monday to 7 Sunday |
//
// Weeks 1 to 5 are the days 1-7, 8-14, 15-21, 22-28 and 29-31; 6 is the last seven days, 7 to 9 the weeks before those.
class BACnetWeekNDay : public Cloneable<BACnetWeekNDay, BACnetPrimitiveOctSTRING> {
 public:
  static constexpr uint8_t kAny = 255;
  static constexpr uint8_t kLastSevenDays = 6;
  static constexpr uint8_t kMaxWeekOfMonth = 9;

  // An octet outside its range is refused, and changes nothing.
  bool SetValue(uint8_t month, uint8_t weekOfMonth, uint8_t dayOfWeek);

  // kAny unless the value has three octets.
  uint8_t GetMonth() const { return GetOctet(0); }
  uint8_t GetWeekOfMonth() const { return GetOctet(1); }
  uint8_t GetDayOfWeek() const { return GetOctet(2); }
  // Three octets, each within its range. Decoding does not ask this, and IsValid does not tell it.
  bool IsWellFormed() const;

 private:
  static constexpr size_t kLength = 3;

  uint8_t GetOctet(size_t index) const { return GetLength() == kLength ? GetValue()[index] : kAny; }
};

}  // namespace QVRBACnetStack
