#pragma once

#include "stack/encoding/codec/BACnetConstructed.h"
#include "stack/encoding/primitives/BACnetPrimitiveREAL.h"
#include "stack/encoding/primitives/BACnetPrimitiveUINT.h"
#include "stack/enums/LightingEnums.h"

namespace QVRBACnetStack {

// What a Lighting Output is told to do (clause 12.54): an operation, and parameters that replace the object's defaults.
class BACnetLightingCommand : public Constructed<BACnetLightingCommand> {
 public:
  static const Schema kSchema;

  // Makes the command valid.
  bool SetOperation(LightingOperation operation);
  // A value outside its range changes nothing.
  bool SetTargetLevel(float percent);
  bool SetRampRate(float percentPerSecond);
  bool SetStepIncrement(float percent);
  bool SetFadeTime(uint32_t milliseconds);
  bool SetPriority(uint32_t priority);

  LightingOperation GetOperation() const { return operation_.Get(); }
  bool HasTargetLevel() const { return targetLevel_.IsValid(); }
  float GetTargetLevel() const { return targetLevel_.GetValue(); }
  bool HasRampRate() const { return rampRate_.IsValid(); }
  float GetRampRate() const { return rampRate_.GetValue(); }
  bool HasStepIncrement() const { return stepIncrement_.IsValid(); }
  float GetStepIncrement() const { return stepIncrement_.GetValue(); }
  bool HasFadeTime() const { return fadeTime_.IsValid(); }
  uint32_t GetFadeTime() const { return fadeTime_.GetValue(); }
  bool HasPriority() const { return priority_.IsValid(); }
  uint32_t GetPriority() const { return priority_.GetValue(); }

  // Of the parameters that the operation uses. Decode checks only the priority.
  bool AreFieldsInRange() const;

 private:
  template <class Primitive, class Value>
  bool Store(Primitive& member, Value value);

  BACnetLightingOperation operation_;
  BACnetPrimitiveREAL targetLevel_;
  BACnetPrimitiveREAL rampRate_;
  BACnetPrimitiveREAL stepIncrement_;
  BACnetPrimitiveUINT fadeTime_;
  BACnetPrimitiveUINT priority_;
};

}  // namespace QVRBACnetStack
