#pragma once

#include "stack/encoding/codec/OptionalMembers.h"
#include "stack/encoding/primitives/BACnetPrimitiveUINT.h"
#include "stack/enums/LightingEnums.h"
#include "stack/types/control/BACnetxyColor.h"

namespace QVRBACnetStack {

// What a Color or Color Temperature object is told to do. Decode holds only the parameters that the operation uses
// against their ranges.
class BACnetColorCommand : public Constructed<BACnetColorCommand> {
 public:
  static const Schema kSchema;

  ColorOperation GetOperation() const { return operation_.Get(); }
  // Invalid when absent.
  const BACnetxyColor& GetTargetColor() const { return targetColor_; }
  std::optional<uint32_t> GetTargetColorTemperature() const { return ValueIfPresent(targetColorTemperature_); }
  std::optional<uint32_t> GetFadeTime() const { return ValueIfPresent(fadeTime_); }
  std::optional<uint32_t> GetRampRate() const { return ValueIfPresent(rampRate_); }
  std::optional<uint32_t> GetStepIncrement() const { return ValueIfPresent(stepIncrement_); }

 private:
  bool PrepareTargetColor(FieldReader& reader);
  bool CheckFadeTime(FieldReader& reader) const;
  bool CheckRampRate(FieldReader& reader) const;
  bool CheckStepIncrement(FieldReader& reader) const;

  BACnetColorOperation operation_;
  BACnetxyColor targetColor_;
  BACnetPrimitiveUINT targetColorTemperature_;
  BACnetPrimitiveUINT fadeTime_;
  BACnetPrimitiveUINT rampRate_;
  BACnetPrimitiveUINT stepIncrement_;
};

}  // namespace QVRBACnetStack
