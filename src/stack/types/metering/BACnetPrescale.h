#pragma once

#include "stack/encoding/codec/BACnetConstructed.h"
#include "stack/encoding/primitives/BACnetPrimitiveUINT.h"

namespace QVRBACnetStack {

// The ratio by which an Accumulator turns input pulses into its value (clause 12.61).
class BACnetPrescale : public Constructed<BACnetPrescale> {
 public:
  static const Schema kSchema;

  uint32_t GetMultiplier() const { return multiplier_.GetValue(); }
  uint32_t GetModuloDivide() const { return moduloDivide_.GetValue(); }

 private:
  BACnetPrimitiveUINT multiplier_;
  BACnetPrimitiveUINT moduloDivide_;
};

}  // namespace QVRBACnetStack
