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

  // Each chooses its arm and leaves the other arms as they were.
  bool SetPercent(uint32_t percent);
  bool SetLevel(uint32_t level);
  bool SetAmount(float kilowatts);

  Choice GetChoice() const { return Choice{choice_}; }
  // Whatever the choice: only the chosen arm counts.
  uint32_t GetPercent() const { return percent_.GetValue(); }
  uint32_t GetLevel() const { return level_.GetValue(); }
  float GetAmount() const { return amount_.GetValue(); }

 private:
  BACnetPrimitiveUINT percent_;
  BACnetPrimitiveUINT level_;
  BACnetPrimitiveREAL amount_;
  uint8_t choice_ = static_cast<uint8_t>(Choice::none);
};

}  // namespace QVRBACnetStack
