#pragma once

#include "stack/encoding/primitives/BACnetPrimitiveDOUBLE.h"
#include "stack/encoding/primitives/BACnetPrimitiveINT.h"
#include "stack/encoding/primitives/BACnetPrimitiveREAL.h"
#include "stack/encoding/primitives/BACnetPrimitiveUINT.h"
#include "stack/types/events/fault/BACnetFaultParameter.h"

namespace QVRBACnetStack {

// One end of a normal range: a REAL, an Unsigned, a Double or an INTEGER.
class BACnetFaultParameterFaultOutOfRangeValue : public Constructed<BACnetFaultParameterFaultOutOfRangeValue> {
 public:
  static const Schema kSchema;

  bool SetReal(float value);
  bool SetUnsigned(uint32_t value);
  bool SetDouble(double value);
  bool SetInteger(int32_t value);

  bool IsReal() const { return real_.IsValid(); }
  bool IsUnsigned() const { return unsigned_.IsValid(); }
  bool IsDouble() const { return double_.IsValid(); }
  bool IsInteger() const { return integer_.IsValid(); }

  float GetReal() const { return real_.GetValue(); }
  uint32_t GetUnsigned() const { return unsigned_.GetValue(); }
  double GetDouble() const { return double_.GetValue(); }
  int32_t GetInteger() const { return integer_.GetValue(); }
  // The one that is chosen; null when none is.
  const BACnetObjectBase* GetNumber() const;

  bool GetElements(RenderElementList& elements) const override;

 private:
  BACnetPrimitiveREAL real_;
  BACnetPrimitiveUINT unsigned_;
  BACnetPrimitiveDOUBLE double_;
  BACnetPrimitiveINT integer_;
};

// The normal range of a monitored value. That its ends are of one kind is for the algorithm to check.
class BACnetFaultParameterFaultOutOfRange
    : public FaultArm<BACnetFaultParameterFaultOutOfRange, FaultType::faultOutOfRange> {
 public:
  static const Schema kSchema;

  // For after the two values were set.
  bool UpdateValidity() { return Revalidate(); }

  BACnetFaultParameterFaultOutOfRangeValue minNormalValue;
  BACnetFaultParameterFaultOutOfRangeValue maxNormalValue;
};

}  // namespace QVRBACnetStack
