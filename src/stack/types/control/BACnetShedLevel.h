#pragma once

#include "stack/encoding/codec/BACnetConstructed.h"
#include "stack/encoding/primitives/BACnetPrimitiveREAL.h"
#include "stack/encoding/primitives/BACnetPrimitiveUINT.h"

namespace QVRBACnetStack {

// How much load a Load Control object is to shed (clause 12.28).
class BACnetShedLevel : public Constructed<BACnetShedLevel> {
 public:
  static const Schema kSchema;

  // The arms by their tag numbers.
  enum class Choice : uint8_t { percent, level, amount, none = 255 };

  bool SetPercent(uint32_t percent);
  bool SetLevel(uint32_t level);
  bool SetAmount(float kilowatts);

  Choice GetChoice() const;
  // Each is 0 unless its arm is chosen.
  uint32_t GetPercent() const { return percent_.GetValue(); }
  uint32_t GetLevel() const { return level_.GetValue(); }
  float GetAmount() const { return amount_.GetValue(); }

 private:
  BACnetPrimitiveUINT percent_;
  BACnetPrimitiveUINT level_;
  BACnetPrimitiveREAL amount_;
};

}  // namespace QVRBACnetStack
