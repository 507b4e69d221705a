/*
 * Writes dates, UTC times and durations as text for people to read, with `DateTimeText` building
 * on `DateText`.
 */
#include "common/TimeText.h"

#include <array>

#include "common/Text.h"

std::string DateText(const std::tm& date) {
  static constexpr std::array kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // Keeps the index inside the table; a month out of range reads as "Jan".
  const bool isMonth = date.tm_mon >= 0 && date.tm_mon < std::ssize(kMonths);
  return Format("%04lld-%s-%02d", date.tm_year + 1900LL, kMonths[isMonth ? date.tm_mon : 0], date.tm_mday);
}

std::string DateTimeText(std::time_t time, bool withSeconds) {
  std::tm utc{};
  // Fails when the year does not fit into `tm_year`.
  if (!gmtime_r(&time, &utc)) return "?";

  std::string text = DateText(utc) + Format(" %02d:%02d", utc.tm_hour, utc.tm_min);
  if (withSeconds) text += Format(":%02d", utc.tm_sec);
  return text + " UTC";
}

std::string UptimeText(uint64_t seconds) {
  const unsigned long long total = seconds;
  const auto days = total / 86400;
  const auto hours = total % 86400 / 3600;
  const auto minutes = total % 3600 / 60;
  // Leading units that are zero are left out, later ones stay: 93784 gives "1d 2h 3m 4s", 3600
  // gives "1h 0m 0s".
  if (days > 0) return Format("%llud %lluh %llum %llus", days, hours, minutes, total % 60);
  if (hours > 0) return Format("%lluh %llum %llus", hours, minutes, total % 60);
  return Format("%llum %llus", minutes, total % 60);
}
