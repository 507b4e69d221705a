#pragma once

#include "stack/encoding/codec/BACnetConstructed.h"
#include "stack/encoding/primitives/BACnetPrimitiveBitSTRING.h"
#include "stack/encoding/primitives/BACnetPrimitiveREAL.h"

namespace QVRBACnetStack {

// One stage of a Staging object: its upper limit, the states of the outputs within it, and the deadband at the limit.
class BACnetStageLimitValue : public Constructed<BACnetStageLimitValue> {
 public:
  static const Schema kSchema;

  BACnetStageLimitValue() = default;
  // Bits that memory cannot hold leave the copy reset and invalid.
  BACnetStageLimitValue(const BACnetStageLimitValue& other) : Constructed() { *this = other; }
  BACnetStageLimitValue& operator=(const BACnetStageLimitValue& other);
  BACnetStageLimitValue(BACnetStageLimitValue&&) = default;
  BACnetStageLimitValue& operator=(BACnetStageLimitValue&&) = default;

 private:
  BACnetPrimitiveREAL limit_;
  BACnetPrimitiveBitSTRING values_;
  BACnetPrimitiveREAL deadband_;
};

}  // namespace QVRBACnetStack
