#include "stack/application/processors/device/TimeSynchronizationProcessors.h"

#include <chrono>

#include "stack/database/BACnetDBDevice.h"
#include "stack/database/DeviceTables.h"
#include "stack/encoding/primitives/Primitives.h"
#include "stack/host/BACnetStackCallbacks.h"
#include "stack/logic/BACnetBusinessLogic.h"
#include "stack/objects/StateRoles.h"
#include "stack/objects/TimeChangeRecorder.h"

namespace QVRBACnetStack {
namespace {

namespace chrono = std::chrono;

// A moment of either clock, without the seconds: no offset changes those.
using Minute = chrono::sys_time<chrono::minutes>;

constexpr int kFirstYear = BACnetPrimitiveDATE::kBaseYear;
constexpr int kLastYear = 2154;
constexpr int32_t kMaxUtcOffset = 24 * 60;
constexpr uint8_t kUnspecified = BACnetPrimitiveDATE::kUnspecified;

struct LogKind {
  ObjectType type;
  const char* name;
  const char* plural;
};

constexpr LogKind kLogKinds[] = {{ObjectType::trendLog, "trendLog", "trendlogs"},
                                 {ObjectType::eventLog, "eventLog", "eventLogs"},
                                 {ObjectType::trendLogMultiple, "trendLogMultiple", "trendlogMultiples"}};

// Nothing unless the host can be told, and the request names one moment. `service` is for the log.
std::optional<Minute> GetRequestedMinute(const ServiceContext& context, const BACnetDateTime& dateTime,
                                         const char* service, const LogSite& site = {}) {
  const BACnetPrimitiveDATE& date = dateTime.GetDate();
  const BACnetPrimitiveTIME& time = dateTime.GetTime();
  if (!context.callbacks.CallbackSetSystemTime) {
    return site.Error("CallbackSetSystemTime needed for %s does not exist", service);
  }
  if (!dateTime.IsValid()) return site.Error("The datetime from the %s Request is not valid", service);
  if (!date.IsValid()) return site.Error("The date from the %s Request is not valid", service);
  if (!time.IsValid()) return site.Error("The time from the %s Request is not valid", service);
  if (date.IsPattern() || date.GetWeekday() == kUnspecified) {
    return site.Error("the date is unspecified or a non-specific pattern value.  The date must be specific for %s",
                      service);
  }
  if (std::max({time.GetHour(), time.GetMinute(), time.GetSecond(), time.GetHundredths()}) == kUnspecified) {
    return site.Error("the time is unspecified.  The time must be specific for %s", service);
  }

  const unsigned year = kFirstYear + date.GetYear();
  const chrono::year_month_day day = chrono::year(year) / date.GetMonth() / date.GetDay();
  if (!day.ok()) return site.Error("the date %u-%u-%u is not a calendar date", year, date.GetMonth(), date.GetDay());
  return chrono::sys_days(day) + chrono::hours(time.GetHour()) + chrono::minutes(time.GetMinute());
}

// `name` is for the log.
template <class Primitive>
std::optional<Primitive> ReadDeviceProperty(const ServiceContext& context, PropertyId property, const char* name,
                                            const LogSite& site = {}) {
  BACnetAbstractSyntaxType value;
  BACnetStackErrorContainer error;
  if (!BACnetBusinessLogic::GetProperty(context.device, context.callbacks, context.device.GetDeviceIdentifier(),
                                        {property, std::nullopt, value, error})) {
    site.Error("unable to get the %s", name);
    return std::nullopt;
  }
  if (const Primitive* primitive = value.GetAs<Primitive>()) return *primitive;
  site.Error("%s does not exist", name);
  return std::nullopt;
}

}  // namespace

// The steps of the UTC synchronization report as methods of its processor.
static std::optional<BACnetPrimitiveINT> GetUTCOffset(const ServiceContext& context) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetUTCTimeSynchronizationProcessor::GetUTCOffset">;
  return ReadDeviceProperty<BACnetPrimitiveINT>(context, PropertyId::utcOffset, "UTCOffset", Here());
}

static std::optional<BACnetPrimitiveBOOL> GetDaylightSavingsStatus(const ServiceContext& context) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetUTCTimeSynchronizationProcessor::GetDaylightSavingsStatus">;
  return ReadDeviceProperty<BACnetPrimitiveBOOL>(context, PropertyId::daylightSavingsStatus, "DaylightSavingsStatus",
                                                 Here());
}

// UTC_Offset counts the minutes west of Greenwich.
static std::optional<Minute> CalculateTimeUsingUTC(Minute utc, int32_t utcOffset, bool daylightSaving) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetUTCTimeSynchronizationProcessor::CalculateTimeUsingUTC">;
  if (utcOffset < -kMaxUtcOffset || utcOffset > kMaxUtcOffset) return Here().Error("invalid utc offset");
  const Minute local = utc - chrono::minutes(utcOffset) + chrono::hours(daylightSaving ? 1 : 0);
  const int year = static_cast<int>(chrono::year_month_day(chrono::floor<chrono::days>(local)).year());
  if (year >= kFirstYear && year <= kLastYear) return local;
  return Here().Error("UTCTimeSynchronization: the local year [%d] is outside the BACnet Date range 1900..2154", year);
}

namespace {

void RecordTimeChangeInLogs(const ServiceContext& context, const TimeChange& change, const LogSite& site) {
  for (const LogKind& kind : kLogKinds) {
    std::vector<uint32_t> instances;
    if (!context.device.GetObjectInstancesOfObjectType(kind.type, instances)) {
      site.Error("failed to get the object instances of the %s", kind.plural);
      return;
    }
    for (const uint32_t instance : instances) {
      const ObjectContext log{context.device, context.callbacks, {kind.type, instance}};
      auto* recorder = FindRole<TimeChangeRecorder>(context.device.FindState(log.object));
      if (recorder && !recorder->RecordTimeChange(log, change)) {
        site.Error("failed to log the time change in %s %u", kind.name, instance);
      }
    }
  }
}

void FollowClockStep(const ServiceContext& context, int64_t before, const LogSite& site) {
  const auto now = static_cast<int64_t>(context.callbacks.Now());
  const int64_t step = now - before;
  if (step == 0) return;
  context.device.HandleClockAdjustment(step);
  context.device.GetTables().covSubscriptions.HandleTimeChange(step);
  context.device.GetTables().covMultipleSubscriptions.HandleTimeChange(step);
  RecordTimeChangeInLogs(context, {now, static_cast<float>(step), context.device.GetUtcOffset(context.callbacks)},
                         site);
}

// The weekday follows from the date, whatever the request said. `seconds` gives the rest of the minute.
bool SetClock(const ServiceContext& context, Minute local, const BACnetPrimitiveTIME& seconds,
              const LogSite& site = {}) {
  const auto octet = [](auto number) { return static_cast<uint8_t>(number); };
  const chrono::sys_days day = chrono::floor<chrono::days>(local);
  const chrono::year_month_day date(day);
  const chrono::hh_mm_ss time(local - day);
  const HostDate hostDate{octet(static_cast<int>(date.year()) - kFirstYear), octet(static_cast<unsigned>(date.month())),
                          octet(static_cast<unsigned>(date.day())), octet(chrono::weekday(day).iso_encoding())};
  const HostTime hostTime{octet(time.hours().count()), octet(time.minutes().count()), seconds.GetSecond(),
                          seconds.GetHundredths()};

  const auto before = static_cast<int64_t>(context.callbacks.Now());
  if (!context.callbacks.CallbackSetSystemTime(context.device.GetDeviceInstance(), hostDate, hostTime)) {
    return site.Error("Failed to set the system time using the TimeSynchronization data");
  }
  FollowClockStep(context, before, site);
  return true;
}

}  // namespace

bool BACnetTimeSynchronizationProcessor::Process(const ServiceContext& context,
                                                 const BACnetTimeSynchronizationRequest& request) {
  const std::optional<Minute> local = GetRequestedMinute(context, request.GetDateTime(), "TimeSynchronization");
  return local && SetClock(context, *local, request.GetDateTime().GetTime());
}

bool BACnetUTCTimeSynchronizationProcessor::Process(const ServiceContext& context,
                                                    const BACnetUTCTimeSynchronizationRequest& request) {
  const std::optional<Minute> utc = GetRequestedMinute(context, request.GetDateTime(), "UTCTimeSynchronization");
  if (!utc) return false;
  const auto offset = GetUTCOffset(context);
  if (!offset) return Log().Error("failed to get the utc offset");
  const auto daylightSaving = GetDaylightSavingsStatus(context);
  if (!daylightSaving) return Log().Error("failed to get the daylight savings status");

  const std::optional<Minute> local = CalculateTimeUsingUTC(*utc, offset->GetValue(), daylightSaving->GetValue());
  if (!local) return Log().Error("failed to calculate the time");
  return SetClock(context, *local, request.GetDateTime().GetTime());
}

}  // namespace QVRBACnetStack
