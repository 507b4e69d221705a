#pragma once

#include "stack/encoding/codec/BACnetConstructed.h"
#include "stack/encoding/codec/Owned.h"
#include "stack/encoding/primitives/BACnetPrimitiveTIME.h"

namespace QVRBACnetStack {

// One entry of a schedule: the primitive value that applies from a time of day on.
class BACnetTimeValue : public Constructed<BACnetTimeValue> {
 public:
  static const Schema kSchema;

  BACnetTimeValue() = default;
  // Valid when both are.
  BACnetTimeValue(const BACnetPrimitiveTIME& time, std::unique_ptr<BACnetPrimitiveBase> value);

  const BACnetPrimitiveTIME& GetTime() const { return time_; }
  // Null when there is none.
  const BACnetPrimitiveBase* GetValue() const { return value_.get(); }

  bool HasSpecificTime() const { return IsSpecific(time_); }
  uint32_t TimeToHundredths() const { return ToHundredths(time_); }

  // Whether the time has its hour and its minute.
  static bool IsSpecific(const BACnetPrimitiveTIME& time);
  // Since midnight. An unspecified second or hundredths counts as 0.
  static uint32_t ToHundredths(const BACnetPrimitiveTIME& time);

  // A copy for which memory ran out has no value, and so is invalid.
  bool IsValid() const override { return BACnetConstructed::IsValid() && value_; }

 private:
  BACnetPrimitiveTIME time_;
  Owned<BACnetPrimitiveBase> value_;
};

}  // namespace QVRBACnetStack
