// Arithmetic on plain dates of the Gregorian calendar.

#pragma once

#include <cstdint>

namespace QVRBACnetStack::BACnetDateUtils {

inline constexpr uint8_t kNoDayOfWeek = 255;

// A key that orders whole dates; its decimal digits read year, month and day.
constexpr uint32_t DateToNumber(uint16_t year, uint8_t month, uint8_t day) {
  return year * 10000u + month * 100u + day;
}
// 0 for Monday to 6 for Sunday. The day may be 1 to 31 in any month; otherwise the answer is kNoDayOfWeek.
uint8_t DayOfWeek(uint16_t year, uint8_t month, uint8_t day);
// 31 for a month that does not exist.
uint8_t LastDayOfMonth(uint8_t month, uint16_t year);

}  // namespace QVRBACnetStack::BACnetDateUtils
