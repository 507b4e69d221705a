#pragma once

#include <vector>

#include "stack/objects/DeviceTick.h"
#include "stack/objects/ObjectState.h"
#include "stack/types/time/BACnetCalendarEntry.h"

namespace QVRBACnetStack {

// A Calendar object (clause 12.9): a list of days, and whether today is one of them.
class BACnetStackCalendar final : public ObjectState {
 public:
  static constexpr ObjectType kObjectType = ObjectType::calendar;

  bool CoversDate(const LocalDate& date) const;

  PropertyResult ReadGenerated(const ObjectContext& context, const PropertyRead& read) override;
  PropertyResult WriteGenerated(const ObjectContext& context, const PropertyWrite& write) override;
  PropertyResult RemoveListElements(const ObjectContext& context, const PropertyWrite& elements) override;
  void Tick(const ObjectContext& context, DeviceTick& tick) override;

 private:
  PropertyResult ReadDateList(const PropertyRead& read) const;
  PropertyResult ReadPresentValue(const ObjectContext& context, const PropertyRead& read) const;

  std::vector<BACnetCalendarEntry> dateList_;
  std::optional<bool> presentValue_;  // as last reported; nothing until a tick has had a date
};

// How a Schedule asks the Calendars that its exceptions name.
class CalendarDateListLookup {
 public:
  virtual ~CalendarDateListLookup() = default;
  // A Calendar that does not exist covers nothing.
  virtual bool MatchesDate(uint32_t calendarInstance, const LocalDate& date) const = 0;
};

// The Calendars of one device.
class BACnetStackCalendarMapLookup final : public CalendarDateListLookup {
 public:
  explicit BACnetStackCalendarMapLookup(const BACnetDBDevice& device) : device_(device) {}
  bool MatchesDate(uint32_t calendarInstance, const LocalDate& date) const override;

 private:
  const BACnetDBDevice& device_;
};

}  // namespace QVRBACnetStack
