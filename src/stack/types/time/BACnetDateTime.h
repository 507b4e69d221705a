#pragma once

#include <optional>

#include "stack/encoding/codec/BACnetConstructed.h"
#include "stack/encoding/primitives/BACnetPrimitiveDATE.h"
#include "stack/encoding/primitives/BACnetPrimitiveTIME.h"

namespace QVRBACnetStack {

// A calendar date with a time of day, either of which may hold wildcards.
//
// A time value here is seconds since 1970-01-01 00:00:00 UTC. A UTC offset is in minutes, as the Device object's
// UTC_Offset: local time is UTC minus the offset.
class BACnetDateTime : public Constructed<BACnetDateTime> {
 public:
  static const Schema kSchema;

  BACnetDateTime() = default;
  BACnetDateTime(const BACnetPrimitiveDATE& date, const BACnetPrimitiveTIME& time);
  BACnetDateTime(int64_t timeValue, int32_t utcOffset);

  const BACnetPrimitiveDATE& GetDate() const { return date_; }
  const BACnetPrimitiveTIME& GetTime() const { return time_; }

  // Changes nothing unless both are valid.
  bool SetDateTime(const BACnetPrimitiveDATE& date, const BACnetPrimitiveTIME& time);
  // Leaves the validity as it is, and answers whether the time is valid.
  bool SetTime(const BACnetPrimitiveTIME& time);
  void SetUnspecified();
  // The local time must lie in the years 1970 to 2154.
  bool DateTimeFromTimeT(int64_t timeValue, int32_t utcOffset);
  // Nothing for a pattern, and for a date-time before 1970. The hundredths are dropped.
  std::optional<int64_t> ToTimeT(int32_t utcOffset) const;

  // Unspecified octets sort last; the weekday does not count.
  bool operator<(const BACnetDateTime& other) const;
  // Both are false for a pattern.
  bool AfterTime(int64_t timeValue, int32_t utcOffset) const;
  bool AtOrBeforeTime(int64_t timeValue, int32_t utcOffset) const;

  // Whether it names anything but one second; the weekday and the hundredths may be unspecified.
  bool IsPattern() const;
  // Whether it was decoded leniently, with octets outside their ranges.
  bool IsOutOfRange() const { return date_.HasOutOfRangeOctets() || time_.HasOutOfRangeOctets(); }

 private:
  std::optional<bool> IsLaterThan(int64_t timeValue, int32_t utcOffset, const LogSite& site = {}) const;

  BACnetPrimitiveDATE date_;
  BACnetPrimitiveTIME time_;
};

}  // namespace QVRBACnetStack
