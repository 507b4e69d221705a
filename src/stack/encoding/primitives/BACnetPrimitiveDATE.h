#pragma once

#include "stack/encoding/primitives/BACnetPrimitiveCalendarBase.h"

namespace QVRBACnetStack {

// Date (clause 20.2.12): | year - 1900 | month | day | weekday, 1 for Monday |. The day is not held against the
// month's length, nor the weekday against the date.
class BACnetPrimitiveDATE : public Cloneable<BACnetPrimitiveDATE, BACnetPrimitiveCalendarBase> {
 public:
  static constexpr unsigned kBaseYear = 1900;
  static constexpr uint8_t kOddMonths = 13;
  static constexpr uint8_t kEvenMonths = 14;
  static constexpr uint8_t kLastDayOfMonth = 32;
  static constexpr uint8_t kOddDays = 33;
  static constexpr uint8_t kEvenDays = 34;
  static constexpr uint8_t kSunday = 7;

  BACnetPrimitiveDATE();
  BACnetPrimitiveDATE(uint8_t yearsSince1900, uint8_t month, uint8_t day, uint8_t weekday);

  // An octet outside its range leaves the value invalid.
  bool SetValue(uint8_t yearsSince1900, uint8_t month, uint8_t day, uint8_t weekday);
  // Years since 1900.
  uint8_t GetYear() const { return GetOctets()[0]; }
  uint8_t GetMonth() const { return GetOctets()[1]; }
  uint8_t GetDay() const { return GetOctets()[2]; }
  uint8_t GetWeekday() const { return GetOctets()[3]; }

  // By year, month and day; unspecified sorts last.
  bool operator<(const BACnetPrimitiveDATE& other) const;
  // Whether year, month and day name anything but one day of the calendar.
  bool IsPattern() const;
  bool IsSpecificOrFullyUnspecified() const;

  size_t Decode(Octets input, BACnetStackErrorContainer& error) override;
  size_t Encode(MutableOctets output, BACnetStackErrorContainer& error) const override;
  std::string GetTypeName() const override { return "Date"; }
  std::string GetValueString() const override;
  bool GetAttributes(RenderAttributes& attributes) const override;

 private:
  bool AreInRange(const Fields& fields) const override;
};

}  // namespace QVRBACnetStack
