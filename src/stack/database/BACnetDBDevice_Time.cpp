/*
 * Works out the device's local time and date from its own properties and the host's clock. The UTC
 * offset is the base: it combines the utcOffset and daylightSavingsStatus properties, and the
 * conversions apply it. The local date is read as a property of its own instead.
 */
#include <algorithm>

#include "stack/database/BACnetDBDevice.h"
#include "stack/database/ReadOwnProperty.h"
#include "stack/encoding/primitives/BACnetPrimitiveBOOL.h"
#include "stack/encoding/primitives/BACnetPrimitiveINT.h"
#include "stack/host/BACnetStackCallbacks.h"
#include "stack/types/time/BACnetDateTime.h"
#include "stack/types/time/BACnetDateUtils.h"

namespace QVRBACnetStack {
namespace {

constexpr int64_t kSecondsPerMinute = 60;
constexpr int32_t kDaylightSavingMinutes = 60;

}  // namespace

// The offset is in minutes and is subtracted from UTC. With utcOffset 300 and daylight saving on,
// the result is 240, so local time is UTC minus 14400 seconds. An unreadable utcOffset counts as
// 0.
int32_t BACnetDBDevice::GetUtcOffset(const BACnetStackCallbacks& callbacks) {
  const ObjectContext self{*this, callbacks, GetDeviceIdentifier()};
  const auto standard = ReadOwnPropertyAs<BACnetPrimitiveINT>(self, PropertyId::utcOffset);
  const int32_t offset = standard ? standard->GetValue() : 0;
  if (!callbacks.CallbackGetPropertyBool) return offset;

  const auto daylightSaving = ReadOwnPropertyAs<BACnetPrimitiveBOOL>(self, PropertyId::daylightSavingsStatus);
  if (!daylightSaving || !daylightSaving->GetValue()) return offset;
  // The floor is raised by an hour first, so that the subtraction cannot overflow.
  return std::max(offset, INT32_MIN + kDaylightSavingMinutes) - kDaylightSavingMinutes;
}

int64_t BACnetDBDevice::LocalTimeFromUtc(int64_t utc, const BACnetStackCallbacks& callbacks) {
  return utc - GetUtcOffset(callbacks) * kSecondsPerMinute;
}

// Without a clock callback, the result is an unspecified date and time, not an invented one.
BACnetDateTime BACnetDBDevice::GetLocalDateTime(const BACnetStackCallbacks& callbacks) {
  if (callbacks.CallbackGetSystemTime) return {static_cast<int64_t>(callbacks.Now()), GetUtcOffset(callbacks)};
  BACnetDateTime unknown;
  unknown.SetUnspecified();
  return unknown;
}

std::optional<LocalDate> BACnetDBDevice::GetLocalDate(const BACnetStackCallbacks& callbacks) {
  using Date = BACnetPrimitiveDATE;
  const auto date = ReadOwnPropertyAs<Date>({*this, callbacks, GetDeviceIdentifier()}, PropertyId::localDate);
  if (!date || date->GetYear() == Date::kUnspecified || date->GetMonth() == Date::kUnspecified ||
      date->GetDay() == Date::kUnspecified) {
    return std::nullopt;
  }

  LocalDate local{static_cast<uint16_t>(Date::kBaseYear + date->GetYear()), date->GetMonth(), date->GetDay()};
  const bool hasWeekday = date->GetWeekday() >= 1 && date->GetWeekday() <= Date::kSunday;
  // Weekdays count from 1 in the property and from 0 here, so 1 becomes 0. A missing or odd
  // weekday is worked out from the date, and a date that has none is refused below.
  local.weekday = hasWeekday ? date->GetWeekday() - 1 : BACnetDateUtils::DayOfWeek(local.year, local.month, local.day);
  if (local.weekday == BACnetDateUtils::kNoDayOfWeek) return std::nullopt;
  return local;
}

}  // namespace QVRBACnetStack
