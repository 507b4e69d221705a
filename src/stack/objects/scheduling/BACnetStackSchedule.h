#pragma once

#include <array>
#include <limits>

#include "stack/objects/scheduling/ReferenceWriter.h"
#include "stack/objects/scheduling/ScheduleExceptionEntry.h"
#include "stack/types/time/BACnetDailySchedule.h"

namespace QVRBACnetStack {

// A Schedule object (clause 12.24): works out a value from the device's date and time, and writes it to other
// properties. It does so only in the tick, so a change to the schedule shows from the next one on.
class BACnetStackSchedule final : public ReferenceWriter {
 public:
  static constexpr ObjectType kObjectType = ObjectType::schedule;
  static constexpr size_t kMaxExceptions = 255;

  // Both days count. Each is one date, or wholly unspecified for an open end; anything else is refused.
  bool SetEffectivePeriod(const BACnetDateRange& period);
  // These two refuse what is not a primitive.
  bool SetPresentValueAndTakeControl(std::unique_ptr<BACnetObjectBase> value);
  bool SetScheduleDefaultAndTakeControl(std::unique_ptr<BACnetObjectBase> value);

  // _Properties.cpp
  PropertyResult ReadGenerated(const ObjectContext& context, const PropertyRead& read) override;
  PropertyResult WriteGenerated(const ObjectContext& context, const PropertyWrite& write) override;

  void Tick(const ObjectContext& context, DeviceTick& tick) override { RunSchedule(context, tick); }

 private:
  static constexpr size_t kDaysPerWeek = 7;
  // Date numbers.
  static constexpr uint32_t kOpenStart = 0;
  static constexpr uint32_t kOpenEnd = std::numeric_limits<uint32_t>::max();

  void RunSchedule(const ObjectContext& context, DeviceTick& tick);
  // True when that changed the flag.
  bool SetNotEvaluatedWarning(bool warned) { return std::exchange(notEvaluatedWarning_, warned) != warned; }
  // `now` is in hundredths of a second since midnight. False when no value applies: Present_Value then stays.
  bool Evaluate(const LocalDate& date, uint32_t now, const CalendarDateListLookup& calendars);
  bool EvaluateWeekly(uint8_t weekday, uint32_t now);
  const BACnetObjectBase* FindExceptionValue(const LocalDate& date, uint32_t now,
                                             const CalendarDateListLookup& calendars) const;
  bool ApplyEvaluatedPresentValue(const BACnetObjectBase& value);
  BACnetDateRange GetEffectivePeriod() const;

  PropertyResult ReadWeeklySchedule(const PropertyRead& read) const;
  PropertyResult ReadExceptionSchedule(const PropertyRead& read) const;
  PropertyResult ReadReferences(const PropertyRead& read) const;
  PropertyResult WritePresentValue(const ObjectContext& context, const PropertyWrite& write);
  PropertyResult WriteScheduleDefault(const PropertyWrite& write);
  PropertyResult WriteWholeWeek(const PropertyWrite& write);
  PropertyResult WriteOneDay(const PropertyWrite& write);
  PropertyResult WriteAllExceptions(const PropertyWrite& write);
  PropertyResult WriteOneException(const PropertyWrite& write);
  PropertyResult ResizeExceptions(const PropertyWrite& write);

  std::array<BACnetDailySchedule, kDaysPerWeek> weeklySchedule_;  // from Monday on
  std::vector<ScheduleExceptionEntry> exceptionSchedule_;
  std::unique_ptr<BACnetObjectBase> presentValue_;
  std::unique_ptr<BACnetObjectBase> scheduleDefault_;
  uint32_t effectivePeriodStart_ = kOpenStart;
  uint32_t effectivePeriodEnd_ = kOpenEnd;

  // What the latest evaluation found.
  bool inEffectivePeriod_ = false;
  bool enteredEffectivePeriod_ = false;
  bool presentValueChanged_ = false;
  bool notEvaluatedWarning_ = false;  // logged already, while the date or time cannot be read
};

}  // namespace QVRBACnetStack
