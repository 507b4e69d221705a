#pragma once

#include "stack/encoding/codec/BACnetConstructed.h"
#include "stack/encoding/codec/OptionalMembers.h"
#include "stack/encoding/primitives/BACnetPrimitiveINT.h"
#include "stack/encoding/primitives/BACnetPrimitiveREAL.h"

namespace QVRBACnetStack {

// What an Accumulator's value is multiplied by: a factor, or the exponent of a power of ten.
class BACnetScale : public Constructed<BACnetScale> {
 public:
  static const Schema kSchema;

  // Each is empty unless its arm is chosen.
  std::optional<float> GetFloatScale() const { return ValueIfPresent(floatScale_); }
  std::optional<int32_t> GetIntegerScale() const { return ValueIfPresent(integerScale_); }

 private:
  BACnetPrimitiveREAL floatScale_;
  BACnetPrimitiveINT integerScale_;
};

}  // namespace QVRBACnetStack
