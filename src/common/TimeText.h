#pragma once

#include <cstdint>
#include <ctime>
#include <string>

/// "2026-Dec-01": a date that reads the same in every country.
std::string DateText(const std::tm& date);

/// "2026-Dec-01 23:07:12 UTC" for seconds since 1970, or "?" when they make no date.
std::string DateTimeText(std::time_t time, bool withSeconds);

/// "1d 2h 3m 4s", without the days and hours while there are none.
std::string UptimeText(uint64_t seconds);
