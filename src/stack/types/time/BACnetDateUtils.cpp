/*
 * Answers weekday and month-length questions with chrono, after reducing the year to its place in
 * the 400-year cycle.
 */
#include "stack/types/time/BACnetDateUtils.h"

#include <chrono>

#include "stack/log/BACnetStackLog.h"

namespace QVRBACnetStack::BACnetDateUtils {
namespace {

namespace chrono = std::chrono;

constexpr uint8_t kLongestMonth = 31;

// The calendar, weekdays included, repeats every 400 years; this keeps any 16-bit year within chrono's range.
chrono::year EquivalentYear(uint16_t year) { return chrono::year(year % 400); }

}  // namespace

uint8_t DayOfWeek(uint16_t year, uint8_t month, uint8_t day) {
  if (!chrono::month(month).ok() || !chrono::day(day).ok()) return kNoDayOfWeek;
  // A day past the month's end rolls over: 30 February 2023 counts as 2 March, a Thursday, and
  // gives 3.
  const chrono::weekday weekday(chrono::sys_days(EquivalentYear(year) / month / day));
  // Weekday subtraction wraps modulo 7, so Sunday gives 6 and not -1.
  return static_cast<uint8_t>((weekday - chrono::Monday).count());
}

uint8_t LastDayOfMonth(uint8_t month, uint16_t year) {
  if (!chrono::month(month).ok()) {
    Log().Error("BACnetDateUtils::LastDayOfMonth - month out of range [%u]", month);
    return kLongestMonth;
  }
  // The reduced year keeps the leap rule: for February, 1900 becomes 300 and gives 28, while 2000
  // becomes 0 and gives 29.
  return static_cast<uint8_t>(static_cast<unsigned>((EquivalentYear(year) / month / chrono::last).day()));
}

}  // namespace QVRBACnetStack::BACnetDateUtils
