#pragma once

#include "stack/types/logs/BACnetLoggedValue.h"

namespace QVRBACnetStack {

// The sample of one property in a record of a Trend Log Multiple.
class BACnetSingleLogData : public Constructed<BACnetSingleLogData, BACnetLoggedValue> {
 public:
  static const Schema kSchema;

  // The tag numbers, as GetChoice answers them.
  enum Type : uint8_t {
    booleanValue,
    realValue,
    enumeratedValue,
    unsignedValue,
    integerValue,
    bitstringValue,
    nullValue,
    failure,
    anyValue
  };

  BACnetSingleLogData() = default;
  explicit BACnetSingleLogData(const BACnetAbstractSyntaxType& sample) { SetSample(sample); }
  BACnetSingleLogData(ErrorClass errorClass, ErrorCode errorCode);

 private:
  Tags GetTags() const override { return {booleanValue, anyValue}; }
};

}  // namespace QVRBACnetStack
