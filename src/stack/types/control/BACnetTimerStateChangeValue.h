#pragma once

#include "stack/encoding/codec/BACnetChoice.h"

namespace QVRBACnetStack {

class BACnetPrimitiveBase;

// What a Timer object writes on one of its changes of state: nothing, any primitive, or a constructed value.
class BACnetTimerStateChangeValue : public Constructed<BACnetTimerStateChangeValue, BACnetChoice> {
 public:
  static const Schema kSchema;

  // The choice of a primitive is kUntagged.
  enum Choice : uint8_t { noValue, constructedValue, datetime, lightingCommand };

  // Changes nothing when memory runs out.
  bool SetNoValue();
  bool SetPrimitive(const BACnetPrimitiveBase& value);
  bool IsNoValue() const { return GetChoice() == noValue; }

  size_t GetMinimumMemoryCount() const override;
};

}  // namespace QVRBACnetStack
