#pragma once

#include "stack/types/logs/BACnetLoggedValue.h"

namespace QVRBACnetStack {

// What one record of a Trend Log says: a sample, a change of the log's status, or a change of the clock.
class BACnetLogDatum : public Constructed<BACnetLogDatum, BACnetLoggedValue> {
 public:
  static const Schema kSchema;

  // The tag numbers.
  enum Type : uint8_t {
    logStatus,
    booleanValue,
    realValue,
    enumeratedValue,
    unsignedValue,
    integerValue,
    bitstringValue,
    nullValue,
    failure,
    timeChange,
    anyValue
  };

  BACnetLogDatum() = default;
  explicit BACnetLogDatum(const BACnetAbstractSyntaxType& sample) { SetSample(sample); }
  BACnetLogDatum(ErrorClass errorClass, ErrorCode errorCode);
  // realValue or timeChange.
  BACnetLogDatum(float value, Type type);
  // logStatus or bitstringValue.
  BACnetLogDatum(const BACnetPrimitiveBitSTRING& bits, Type type);

  bool SetLogStatus(const BACnetPrimitiveBitSTRING& status);
  bool SetTimeChange(float seconds);

  // GetArm gives the value.
  Type GetLogDatumType() const { return GetArm() ? static_cast<Type>(GetChoice()) : logStatus; }

 private:
  Tags GetTags() const override { return {booleanValue, anyValue}; }
};

}  // namespace QVRBACnetStack
