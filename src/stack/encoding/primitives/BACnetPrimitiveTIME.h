/*
 * Declares a time of day made of four octets that the calendar base class stores. This class adds
 * the ranges, named access to the octets, an ordering and the rendering; Reset and equality are
 * inherited.
 */
#pragma once

#include "stack/encoding/primitives/BACnetPrimitiveCalendarBase.h"

namespace QVRBACnetStack {

// Time (clause 20.2.13): | hour | minute | second | hundredths |
class BACnetPrimitiveTIME : public Cloneable<BACnetPrimitiveTIME, BACnetPrimitiveCalendarBase> {
 public:
  // These limits are inclusive, and they do not cover the unspecified mark, which AreInRange
  // admits separately.
  static constexpr uint8_t kMaxHour = 23;
  static constexpr uint8_t kMaxMinute = 59;
  static constexpr uint8_t kMaxSecond = 59;
  static constexpr uint8_t kMaxHundredths = 99;

  BACnetPrimitiveTIME();
  BACnetPrimitiveTIME(uint8_t hour, uint8_t minute, uint8_t second, uint8_t hundredths);

  // An octet outside its range leaves the value invalid.
  bool SetValue(uint8_t hour, uint8_t minute, uint8_t second, uint8_t hundredths);
  // The indexes of these getters must stay in step with the order used by SetValue and AreInRange.
  // The ordering relies on it as well, since comparing octets from the front needs the hour first.
  uint8_t GetHour() const { return GetOctets()[0]; }
  uint8_t GetMinute() const { return GetOctets()[1]; }
  uint8_t GetSecond() const { return GetOctets()[2]; }
  uint8_t GetHundredths() const { return GetOctets()[3]; }

  // Unspecified sorts last.
  bool operator<(const BACnetPrimitiveTIME& other) const { return GetOctets() < other.GetOctets(); }

  size_t Decode(Octets input, BACnetStackErrorContainer& error) override;
  size_t Encode(MutableOctets output, BACnetStackErrorContainer& error) const override;
  std::string GetTypeName() const override { return "Time"; }
  std::string GetValueString() const override;
  bool GetAttributes(RenderAttributes& attributes) const override;

 private:
  // Overrides the base class hook that holds the range rule for this type.
  bool AreInRange(const Fields& fields) const override;
};

}  // namespace QVRBACnetStack
