/*
 * Judges the computer's clock against the program's build date and a last plausible year.
 */
#include "common/ClockSense.h"

#include <chrono>

namespace {

// A build's date is its compiler's, in whatever zone that computer kept.
constexpr std::chrono::seconds kClockTolerance = std::chrono::days(2);
constexpr int kLastPlausibleYear = 2100;

}  // namespace

ClockReading ReadClock(std::time_t now, std::tm buildDate) {
  buildDate.tm_hour = 12;
  // Lets `mktime` work out daylight saving for that date itself.
  buildDate.tm_isdst = -1;
  const std::time_t built = std::mktime(&buildDate);
  // A `built` of -1 is `mktime`'s failure and skips this test.
  if (built != -1 && built - now > kClockTolerance.count()) return ClockReading::beforeBuild;
  std::tm today{};
  if (gmtime_r(&now, &today) && today.tm_year + 1900 > kLastPlausibleYear) return ClockReading::farAhead;
  return ClockReading::plausible;
}

std::tm ProgramBuildDate() {
  std::tm date{};
  // A blank in the format takes several, so the padded "Mar  5 2027" is read too.
  strptime(__DATE__, "%b %d %Y", &date);
  return date;
}
