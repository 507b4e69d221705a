/*
 * Works out a schedule's value on each tick and passes it on to the referenced properties.
 * RunSchedule fetches the device's date and time, Evaluate tests the effective period and looks
 * for an exception value before the weekday's, and the weekly step falls back on the default.
 * ApplyEvaluatedPresentValue then stores a copy, and RunSchedule writes it out if it changed or
 * the period has just been entered. The flags that Evaluate leaves behind carry that decision, so
 * they must be read after it has run.
 */
#include "stack/objects/scheduling/BACnetStackSchedule.h"

#include "stack/database/BACnetDBDevice.h"
#include "stack/database/ReadOwnProperty.h"
#include "stack/objects/scheduling/BACnetStackCalendar.h"
#include "stack/types/time/BACnetDateUtils.h"

namespace QVRBACnetStack {
namespace {

using Date = BACnetPrimitiveDATE;

// The date must be specific. 15 March 2024 becomes 20240315, so comparing two numbers compares the
// dates.
uint32_t ToDateNumber(const Date& date) {
  return BACnetDateUtils::DateToNumber(Date::kBaseYear + date.GetYear(), date.GetMonth(), date.GetDay());
}

// Undoes ToDateNumber: 20240315 / 10000 is 2024, 202403 % 100 is 3, and 20240315 % 100 is 15.
Date FromDateNumber(uint32_t number) {
  const uint16_t year = number / 10000;
  const uint8_t month = number / 100 % 100;
  const uint8_t day = number % 100;
  const uint8_t weekday = BACnetDateUtils::DayOfWeek(year, month, day);
  // The weekday is not part of the number, so it is worked out again; Date counts it one higher
  // than DayOfWeek does.
  return Date(year - Date::kBaseYear, month, day,
              weekday == BACnetDateUtils::kNoDayOfWeek ? Date::kUnspecified : weekday + 1);
}

// The value of the latest entry that is due. Null when there is none, or that entry relinquishes with NULL.
const BACnetObjectBase* FindValueInEffect(const BACnetSequenceOf<BACnetTimeValue>& timeValues, uint32_t now) {
  const BACnetTimeValue* latest = nullptr;
  for (const BACnetTimeValue& entry : timeValues) {
    const uint32_t time = entry.TimeToHundredths();
    // The entries need no order. With >= the later of two entries at the same time wins. At 12:00
    // (4320000), entries at 08:00 (2880000) and 17:00 (6120000) give the one at 08:00.
    if (time <= now && (!latest || time >= latest->TimeToHundredths())) latest = &entry;
  }
  const BACnetObjectBase* value = latest ? latest->GetValue() : nullptr;
  // A NULL entry hides the earlier ones: after a value at 08:00 and NULL at 12:00, nothing is in
  // effect from 12:00 on.
  return value && value->GetDatatype() != Datatype::null ? value : nullptr;
}

// In hundredths since midnight. An unspecified hour or minute would lie after entries that are not yet due.
std::optional<uint32_t> ReadTimeOfDay(const ObjectContext& context) {
  // Local_Time belongs to the Device object, so the read needs a context that names the device and
  // not the schedule.
  const ObjectContext device{context.device, context.callbacks, context.device.GetDeviceIdentifier()};
  const auto time = ReadOwnPropertyAs<BACnetPrimitiveTIME>(device, PropertyId::localTime);
  if (!time || !BACnetTimeValue::IsSpecific(*time)) return std::nullopt;
  return BACnetTimeValue::ToHundredths(*time);
}

bool TakePrimitive(std::unique_ptr<BACnetObjectBase>& member, std::unique_ptr<BACnetObjectBase> value,
                   const char* setter, const LogSite& site) {
  if (!value) return false;
  // Relies on objectIdentifier being the last primitive in Datatype. A refused value leaves the
  // member as it was.
  if (value->GetDatatype() > Datatype::objectIdentifier) {
    return site.Error("BACnetStackSchedule::%s - non-primitive datatype=[%u]", setter, unsigned(value->GetDatatype()));
  }
  TakeOver(member, std::move(value));
  return true;
}

}  // namespace

bool BACnetStackSchedule::SetEffectivePeriod(const BACnetDateRange& period) {
  const Date& start = period.GetStartDate();
  const Date& end = period.GetEndDate();
  // Tested before either bound is stored, so a refused period leaves the old one whole.
  if (!period.IsValid() || !start.IsSpecificOrFullyUnspecified() || !end.IsSpecificOrFullyUnspecified()) return false;
  // Past the test above, a pattern is a wholly unspecified date. The open bounds are the extreme
  // numbers, which lets Evaluate compare without a special case.
  effectivePeriodStart_ = start.IsPattern() ? kOpenStart : ToDateNumber(start);
  effectivePeriodEnd_ = end.IsPattern() ? kOpenEnd : ToDateNumber(end);
  return true;
}

BACnetDateRange BACnetStackSchedule::GetEffectivePeriod() const {
  const Date open(Date::kUnspecified, Date::kUnspecified, Date::kUnspecified, Date::kUnspecified);
  return {effectivePeriodStart_ == kOpenStart ? open : FromDateNumber(effectivePeriodStart_),
          effectivePeriodEnd_ == kOpenEnd ? open : FromDateNumber(effectivePeriodEnd_)};
}

// Only stores the value; writing it to the references is left to the caller.
bool BACnetStackSchedule::SetPresentValueAndTakeControl(std::unique_ptr<BACnetObjectBase> value) {
  const ReportingScope scope;  // its lines are its own, whichever write runs it
  return TakePrimitive(presentValue_, std::move(value), "SetPresentValueAndTakeControl", Log());
}

bool BACnetStackSchedule::SetScheduleDefaultAndTakeControl(std::unique_ptr<BACnetObjectBase> value) {
  const ReportingScope scope;  // its lines are its own, whichever write runs it
  return TakePrimitive(scheduleDefault_, std::move(value), "SetScheduleDefaultAndTakeControl", Log());
}

void BACnetStackSchedule::RunSchedule(const ObjectContext& context, DeviceTick& tick) {
  if (context.IsOutOfService()) return;

  const std::optional<LocalDate>& today = tick.GetLocalDate();
  const std::optional<uint32_t> now = today ? ReadTimeOfDay(context) : std::nullopt;
  // The flag changes once when reading starts to fail and once when it works again; the second
  // test keeps the recovery from being logged as an error.
  if (SetNotEvaluatedWarning(!now) && !now) {
    ReportsAs<"QVRBACnetStack::BACnetDBDevice::RunSchedule">().Error(
        "Schedule objectInstance=[%u] is not evaluated: the Device object's %s", context.GetInstance(),
        today ? "Local_Time cannot be read (serve it with CallbackGetPropertyTime)"
              : "Local_Date cannot be read or is not a complete date (serve it with CallbackGetPropertyDate)");
  }
  if (!now || !Evaluate(*today, *now, BACnetStackCalendarMapLookup(context.device))) return;
  // Evaluate returns true only with presentValue_ set, so it can be dereferenced here.
  if (presentValueChanged_ || enteredEffectivePeriod_) WriteToReferences(context, *presentValue_);
}

bool BACnetStackSchedule::Evaluate(const LocalDate& date, uint32_t now, const CalendarDateListLookup& calendars) {
  const uint32_t today = BACnetDateUtils::DateToNumber(date.year, date.month, date.day);
  const bool inPeriod = effectivePeriodStart_ <= today && today <= effectivePeriodEnd_;
  // Must come before inEffectivePeriod_ is overwritten, since it compares with the previous
  // evaluation.
  enteredEffectivePeriod_ = inPeriod && !inEffectivePeriod_;
  inEffectivePeriod_ = inPeriod;
  // Cleared on each evaluation, or an old change would be written out again.
  presentValueChanged_ = false;
  if (!inPeriod) return false;

  const BACnetObjectBase* exception = FindExceptionValue(date, now, calendars);
  return exception ? ApplyEvaluatedPresentValue(*exception) : EvaluateWeekly(date.weekday, now);
}

// Among exceptions of equal priority the earliest in the array wins.
const BACnetObjectBase* BACnetStackSchedule::FindExceptionValue(const LocalDate& date, uint32_t now,
                                                                const CalendarDateListLookup& calendars) const {
  const BACnetObjectBase* best = nullptr;
  // Lower numbers are stronger. Starting one past the lowest priority lets an exception of that
  // priority still win.
  uint32_t bestPriority = BACnetSpecialEvent::kLowestPriority + 1;
  for (const ScheduleExceptionEntry& entry : exceptionSchedule_) {
    if (entry.GetEventPriority() >= bestPriority || !entry.CoversDate(date, calendars)) continue;
    // An exception with nothing due, or with NULL in effect, is passed over, so a weaker one can
    // still supply the value.
    if (const BACnetObjectBase* value = FindValueInEffect(entry.GetTimeValues(), now)) {
      best = value;
      bestPriority = entry.GetEventPriority();
    }
  }
  return best;
}

bool BACnetStackSchedule::EvaluateWeekly(uint8_t weekday, uint32_t now) {
  if (weekday >= kDaysPerWeek) {
    return Log().Error("BACnetStackSchedule::EvaluateWeekly - invalid weekday=[%u]", weekday);
  }
  const BACnetObjectBase* value = FindValueInEffect(weeklySchedule_[weekday].GetTimeValues(), now);
  if (!value) value = scheduleDefault_.get();
  // Without a default nothing applies, and Present_Value keeps its last value.
  return value && ApplyEvaluatedPresentValue(*value);
}

bool BACnetStackSchedule::ApplyEvaluatedPresentValue(const BACnetObjectBase& value) {
  // An equal value still counts as applied, but presentValueChanged_ stays false.
  if (presentValue_ && presentValue_->IsEqual(value)) return true;
  // The value stays owned by the exception, the day or the default it came from, so Present_Value
  // needs its own copy.
  auto copy = value.Clone();
  if (!copy) {
    return Log().Error("BACnetStackSchedule::ApplyEvaluatedPresentValue - out of memory cloning the value to apply");
  }
  presentValueChanged_ = SetPresentValueAndTakeControl(std::move(copy));
  return presentValueChanged_;
}

}  // namespace QVRBACnetStack
